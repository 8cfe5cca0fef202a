// The page side of the page bridge: envelopes {"bridge":1,"type":...,"payload":{...}} as JSON
// text both ways. The application calls quorvelBridge.receive(json); posts go through the web
// channel of the main frame, queued until the channel is up.
(function () {
  'use strict';
  var queue = [];
  var handlers = {};
  function flush() {
    if (!window.__quorvelPost) return;
    while (queue.length) window.__quorvelPost(queue.shift());
  }
  window.addEventListener('quorvel-channel', flush);
  window.quorvelBridge = {
    post: function (type, payload) {
      queue.push(JSON.stringify({ bridge: 1, type: type, payload: payload || {} }));
      flush();
    },
    on: function (type, handler) { handlers[type] = handler; },
    receive: function (json) {
      var m;
      try { m = JSON.parse(json); } catch (e) { return; }
      if (!m || m.bridge !== 1 || typeof m.type !== 'string') return;
      var h = handlers[m.type];
      if (h) h(m.payload && typeof m.payload === 'object' ? m.payload : {});
    }
  };
})();
