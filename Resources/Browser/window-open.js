// Every frame's window.open becomes a click on a hidden link with a new-window target, so that
// the application turns it into a tab like any such link. It always answers null.
(function () {
  window.open = function (url) {
    if (url === undefined || url === null || url === '') return null;
    const a = document.createElement('a');
    a.href = String(url);
    a.target = '_blank';
    a.rel = 'noopener';
    a.style.display = 'none';
    (document.body || document.documentElement).appendChild(a);
    a.click();
    a.remove();
    return null;
  };
})();
