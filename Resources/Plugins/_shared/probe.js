// Runs in an isolated world of every board frame: answers the canvas page's question which
// element lies under a point. The board's own scripts cannot see it.
(function () {
  'use strict';
  if (window === window.top || location.protocol !== 'quorvel-canvas:' || location.pathname.indexOf('/b/') !== 0) return;
  function selector(el) {
    if (el.id) return '#' + CSS.escape(el.id);
    var parts = [];
    while (el && el.nodeType === 1 && el !== document.documentElement) {
      if (el.id) { parts.unshift('#' + CSS.escape(el.id)); break; }
      var tag = el.tagName.toLowerCase();
      var same = 0, index = 0;
      for (var s = el.parentElement ? el.parentElement.firstElementChild : null; s; s = s.nextElementSibling)
        if (s.tagName === el.tagName) { same += 1; if (s === el) index = same; }
      parts.unshift(same > 1 ? tag + ':nth-of-type(' + index + ')' : tag);
      if (tag === 'body') break;
      el = el.parentElement;
    }
    return parts.join(' > ');
  }
  window.addEventListener('message', function (e) {
    var d = e.data;
    if (e.source !== window.parent || !d || typeof d.quorvelProbe !== 'string') return;
    var el = document.elementFromPoint(Number(d.x) || 0, Number(d.y) || 0);
    var answer = null;
    if (el) {
      var r = el.getBoundingClientRect();
      answer = { tag: el.tagName.toLowerCase(), selector: selector(el), width: Math.round(r.width), height: Math.round(r.height),
                 text: (el.innerText || el.textContent || '').trim().slice(0, 200),
                 attributes: Array.prototype.map.call(el.attributes, function (a) { return a.name + '="' + a.value + '"'; }),
                 classes: typeof el.className === 'string' ? el.className : '' };
    }
    window.parent.postMessage({ quorvelProbeAnswer: d.quorvelProbe, element: answer }, '*');
  });
})();
