// The outcome kept under a token: null while the script runs, "gone" when the page no longer
// holds it (it navigated), else the outcome, which is forgotten here.
(function () {
  const box = window.__quorvelResults;
  if (!box || !box.has('%TOKEN%')) return 'gone';
  const outcome = box.get('%TOKEN%');
  if (outcome === null) return null;
  box.delete('%TOKEN%');
  return outcome;
})();
