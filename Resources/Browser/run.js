// Starts one script as the body of an asynchronous function and keeps its outcome under its
// token until the application takes it: {ok: true, value: JSON text or null} or {ok: false,
// message}. Answers true once started.
(function () {
  if (!window.__quorvelResults)
    Object.defineProperty(window, '__quorvelResults', { value: new Map() });
  const box = window.__quorvelResults;
  const token = '%TOKEN%';
  box.set(token, null);
  (async () => {
%BODY%
  })().then(
    (value) => {
      let json = null;
      try {
        json = value === undefined ? null : (JSON.stringify(value) ?? null);
      } catch (e) {
        box.set(token, { ok: false, message: String(e && e.message !== undefined ? e.message : e) });
        return;
      }
      box.set(token, { ok: true, value: json });
    },
    (error) => box.set(token, { ok: false, message: String(error && error.message !== undefined ? error.message : error) }));
  return true;
})();
