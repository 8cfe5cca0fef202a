// Why a script body does not compile: the syntax error's message, or "" when it compiles.
(function () {
  try {
    new (async function () {}).constructor(%BODY_JSON%);
    return '';
  } catch (e) {
    return String(e && e.message !== undefined ? e.message : e);
  }
})();
