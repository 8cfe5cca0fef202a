// The tab's page scheme, in the page's own world from document creation on: matchMedia and
// the page's readable prefers-color-scheme rules answer the tab's scheme ("dark", "light", or
// "" for the application's). Style sheets it cannot read (other origins) are listed in
// window.__quorvelSchemeUnreachable and reported once on the console.
(function () {
  if (window.__quorvelSetScheme) return;
  let scheme = '%SCHEME%';
  const originalMatch = window.matchMedia.bind(window);
  const originals = new WeakMap();
  const unreachable = [];
  Object.defineProperty(window, '__quorvelSchemeUnreachable', { value: unreachable });
  const pattern = /\(\s*prefers-color-scheme\s*:\s*(dark|light)\s*\)/gi;
  function rewrite(text) {
    if (!scheme) return text;
    return text.replace(pattern, (whole, value) => (value.toLowerCase() === scheme ? 'all' : 'not all'));
  }
  window.matchMedia = function (query) {
    return originalMatch(rewrite(String(query)));
  };
  function visit(rules) {
    for (const rule of rules) {
      if (rule.media && rule.cssRules !== undefined) {
        if (!originals.has(rule)) originals.set(rule, rule.media.mediaText);
        const original = originals.get(rule);
        pattern.lastIndex = 0;
        if (pattern.test(original)) {
          const wanted = rewrite(original);
          if (rule.media.mediaText !== wanted) rule.media.mediaText = wanted;
        }
      }
      if (rule.cssRules) visit(rule.cssRules);
    }
  }
  function apply() {
    for (const sheet of Array.from(document.styleSheets)) {
      let rules;
      try {
        rules = sheet.cssRules;
      } catch (e) {
        const where = sheet.href || '(inline)';
        if (!unreachable.includes(where)) {
          unreachable.push(where);
          console.warn('The page scheme cannot reach the style sheet ' + where);
        }
        continue;
      }
      visit(rules);
    }
  }
  window.__quorvelSetScheme = function (value) {
    scheme = value || '';
    apply();
  };
  document.addEventListener('DOMContentLoaded', apply);
  window.addEventListener('load', apply);
  // Only a change that adds or edits a style sheet can bring new rules: other changes to the
  // page (most of a busy page's) leave the sheets to walk as they were.
  const sheetNode = (n) => n.nodeName === 'STYLE' || n.nodeName === 'LINK';
  const bringsSheets = (r) =>
    sheetNode(r.target) || (r.target.parentNode && sheetNode(r.target.parentNode)) ||
    Array.from(r.addedNodes).some((n) => sheetNode(n) || (n.querySelector && n.querySelector('style,link')));
  new MutationObserver((records) => {
    if (records.some(bringsSheets)) apply();
  }).observe(document, { childList: true, subtree: true });
  document.addEventListener('load', apply, true);
})();
