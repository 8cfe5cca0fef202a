// The canvas page: the boards of one canvas in revision rows, at a zoom or fitted, with the
// person's marks (pen strokes, notes, comments on elements) and comment bubbles over them.
// A new note waits for the person's click: it lands where they click, on the board they
// click; its grip moves it and its text is edited in place, whatever the tool.
// Everything it learns and reports goes through quorvelBridge; boards are sandboxed frames
// without same-origin, so no board reaches the bridge.
(function () {
  'use strict';
  var bridge = window.quorvelBridge;
  var rowsEl = document.getElementById('rows');
  var scroller = document.getElementById('scroller');
  var emptyEl = document.getElementById('empty');
  var state = { base: '', boards: [], zoom: 1, fitted: true, tool: 'hand', ink: 'red', annotate: false,
                marks: [], count: 0, threads: [], shownBubbles: true, covers: [], framing: null, placing: null };
  // The inks as the application draws them.
  var inks = { red: '#F24822', yellow: '#FFAF00', blue: '#0D99FF', green: '#14AE5C' };
  var probes = {};
  // What shows in the place of a board that cannot be read.
  var UNREADABLE = 'Couldn\u2019t read this board';

  function boardEl(file) {
    var all = rowsEl.querySelectorAll('.board');
    for (var i = 0; i < all.length; i++) if (all[i].dataset.file === file) return all[i];
    return null;
  }
  function boardOf(file) {
    for (var i = 0; i < state.boards.length; i++) if (state.boards[i].file === file) return state.boards[i];
    return null;
  }
  function postMarks() {
    bridge.post('annotate.marks', { marks: state.marks.map(function (m) {
      var o = { id: m.id, kind: m.kind, file: m.file, board: m.board, color: m.color, text: m.text, n: m.n, x: m.x, y: m.y };
      if (m.element) o.element = m.element;
      return o;
    }) });
  }
  function topInset() {
    var inset = 24;
    state.covers.forEach(function (r) { if (r.y < 120) inset = Math.max(inset, r.y + r.height + 12); });
    return inset;
  }
  function fitZoom() {
    var avail = Math.max(100, scroller.clientWidth - 64);
    var widest = 1;
    rows().forEach(function (row) {
      var sum = 0;
      row.boards.forEach(function (b) { sum += b.width; });
      widest = Math.max(widest, sum / Math.max(1, avail - 32 * (row.boards.length - 1)) * avail);
    });
    return Math.max(0.05, Math.min(1, avail / widest));
  }
  function rows() {
    var byRevision = {};
    state.boards.forEach(function (b) { (byRevision[b.revision] = byRevision[b.revision] || []).push(b); });
    return Object.keys(byRevision).map(Number).sort(function (a, b) { return b - a; })
      .map(function (r) { return { revision: r, boards: byRevision[r] }; });
  }

  function layout() {
    rowsEl.style.paddingTop = topInset() + 'px';
    rowsEl.querySelectorAll('.board').forEach(function (el) {
      var b = boardOf(el.dataset.file);
      var frame = el.querySelector('.frame');
      var stage = el.querySelector('.stage');
      stage.style.width = b.width * state.zoom + 'px';
      stage.style.height = b.height * state.zoom + 'px';
      el.querySelector('.name').style.maxWidth = b.width * state.zoom + 'px';
      var iframe = frame.querySelector('iframe');
      if (!iframe) return;
      iframe.style.width = b.width + 'px';
      iframe.style.height = b.height + 'px';
      iframe.style.transform = 'scale(' + state.zoom + ')';
    });
  }

  function build() {
    rowsEl.textContent = '';
    emptyEl.hidden = state.boards.length > 0;
    rows().forEach(function (row) {
      var rowEl = document.createElement('section');
      rowEl.className = 'row';
      var label = document.createElement('div');
      label.className = 'label';
      label.textContent = row.revision > 0 ? 'R' + row.revision : 'Boards';
      label.dataset.revision = row.revision;
      label.addEventListener('click', function (e) {
        bridge.post('canvas.revisionMenu', { revision: row.revision, x: e.clientX, y: e.clientY });
      });
      rowEl.appendChild(label);
      var boards = document.createElement('div');
      boards.className = 'boards';
      row.boards.forEach(function (b) {
        var el = document.createElement('div');
        el.className = 'board';
        el.dataset.file = b.file;
        var name = document.createElement('div');
        name.className = 'name';
        name.textContent = b.name;
        var frame = document.createElement('div');
        frame.className = 'frame';
        if (b.unreadable) {
          // A name that is no plain file (a FIFO, a device) or that cannot be read: no frame
          // asks for it, and the place says why it is empty.
          frame.classList.add('unreadable');
          var why = document.createElement('div');
          why.className = 'why';
          why.textContent = UNREADABLE;
          frame.appendChild(why);
        } else {
          var iframe = document.createElement('iframe');
          iframe.setAttribute('sandbox', 'allow-scripts');
          iframe.setAttribute('scrolling', 'no');
          iframe.setAttribute('tabindex', '-1');
          iframe.src = state.base + encodeURIComponent(b.file);
          frame.appendChild(iframe);
        }
        var overlay = document.createElement('div');
        overlay.className = 'overlay';
        var svg = document.createElementNS('http://www.w3.org/2000/svg', 'svg');
        svg.setAttribute('viewBox', '0 0 ' + b.width + ' ' + b.height);
        svg.setAttribute('preserveAspectRatio', 'none');
        overlay.appendChild(svg);
        // The frame clips the scaled board; the marks over it may reach past its edges.
        var stage = document.createElement('div');
        stage.className = 'stage';
        stage.appendChild(frame);
        stage.appendChild(overlay);
        wireOverlay(overlay, b);
        el.appendChild(name);
        el.appendChild(stage);
        boards.appendChild(el);
      });
      rowEl.appendChild(boards);
      rowsEl.appendChild(rowEl);
    });
    layout();
    drawMarks();
    drawBubbles();
  }

  function boardPoint(overlay, b, e) {
    var r = overlay.getBoundingClientRect();
    return { x: (e.clientX - r.left) / r.width * b.width, y: (e.clientY - r.top) / r.height * b.height };
  }
  function newMark(kind, b, p) {
    state.count += 1;
    return { id: 'm' + Date.now().toString(36) + state.count, kind: kind, file: b.file, board: b.name,
             color: state.ink, text: '', n: state.count, x: Math.round(p.x), y: Math.round(p.y), points: [] };
  }
  // A note asked for waits for the click that places it; Escape or a drawing tool drops it.
  function setPlacing(placing) {
    state.placing = placing;
    document.body.classList.toggle('placing-note', !!placing);
  }
  function placeNote(b, p) {
    var mark = newMark('note', b, p);
    mark.color = state.placing.ink;
    setPlacing(null);
    state.marks.push(mark);
    drawMarks();
    postMarks();
    var text = noteText(mark.id);
    if (text) text.focus();
  }
  function wireOverlay(overlay, b) {
    var drawing = null;
    overlay.addEventListener('pointerdown', function (e) {
      if (e.button !== 0) return;
      if (state.placing) {
        e.preventDefault();
        e.stopPropagation();
        placeNote(b, boardPoint(overlay, b, e));
        return;
      }
      if (state.tool === 'pen') {
        drawing = newMark('ink', b, boardPoint(overlay, b, e));
        drawing.points.push(boardPoint(overlay, b, e));
        overlay.setPointerCapture(e.pointerId);
        e.preventDefault();
      } else if (state.tool === 'comment') {
        var p = boardPoint(overlay, b, e);
        var mark = newMark('comment', b, p);
        state.marks.push(mark);
        drawMarks();
        probe(b.file, p, function (element) {
          if (element) mark.element = element;
          postMarks();
          editText(mark);
        });
        e.preventDefault();
      }
    });
    overlay.addEventListener('pointermove', function (e) {
      if (!drawing) return;
      drawing.points.push(boardPoint(overlay, b, e));
      drawInk(overlay.querySelector('svg'), drawing, true);
    });
    overlay.addEventListener('pointerup', function (e) {
      if (!drawing) return;
      drawing.points.push(boardPoint(overlay, b, e));
      var done = drawing;
      drawing = null;
      if (done.points.length < 2) return;
      state.marks.push(done);
      drawMarks();
      postMarks();
    });
  }

  // The element under a point of a board, asked of the probe in the board's frame.
  function probe(file, p, answer) {
    var el = boardEl(file);
    var iframe = el && el.querySelector('iframe');
    if (!iframe || !iframe.contentWindow) { answer(null); return; }
    var nonce = Math.random().toString(36).slice(2) + Date.now().toString(36);
    var timer = setTimeout(function () { delete probes[nonce]; answer(null); }, 1500);
    probes[nonce] = { source: iframe.contentWindow, answer: function (element) { clearTimeout(timer); answer(element); } };
    iframe.contentWindow.postMessage({ quorvelProbe: nonce, x: p.x, y: p.y }, '*');
  }
  window.addEventListener('message', function (e) {
    var d = e.data;
    if (!d || typeof d.quorvelProbeAnswer !== 'string') return;
    var waiting = probes[d.quorvelProbeAnswer];
    if (!waiting || waiting.source !== e.source) return;
    delete probes[d.quorvelProbeAnswer];
    var el = d.element;
    if (!el || typeof el.tag !== 'string') { waiting.answer(null); return; }
    waiting.answer({ tag: String(el.tag), selector: String(el.selector || el.tag), width: Number(el.width) || 0,
                     height: Number(el.height) || 0, text: String(el.text || '').slice(0, 200),
                     attributes: (el.attributes || []).slice(0, 20).map(String), classes: String(el.classes || '') });
  });

  function drawInk(svg, m, live) {
    var id = 'ink-' + m.id;
    var path = svg.querySelector('[data-id="' + id + '"]');
    if (!path) {
      path = document.createElementNS('http://www.w3.org/2000/svg', 'path');
      path.setAttribute('data-id', id);
      path.setAttribute('fill', 'none');
      path.setAttribute('stroke-width', '3');
      path.setAttribute('stroke-linecap', 'round');
      path.setAttribute('stroke-linejoin', 'round');
      path.setAttribute('vector-effect', 'non-scaling-stroke');
      svg.appendChild(path);
    }
    path.setAttribute('stroke', inks[m.color] || inks.red);
    path.setAttribute('d', m.points.map(function (p, i) { return (i ? 'L' : 'M') + p.x.toFixed(1) + ' ' + p.y.toFixed(1); }).join(''));
    if (live) path.classList.add('live');
  }
  function noteText(id) {
    var node = rowsEl.querySelector('.note[data-id="' + CSS.escape(String(id)) + '"] .note-text');
    return node || null;
  }
  // A light wash of an ink, for a note's ground.
  function wash(hex) {
    var n = parseInt(hex.slice(1), 16);
    var mix = function (c) { return Math.round(c + (255 - c) * 0.72); };
    return 'rgb(' + mix((n >> 16) & 255) + ',' + mix((n >> 8) & 255) + ',' + mix(n & 255) + ')';
  }
  function clamp(v, lo, hi) { return Math.max(lo, Math.min(hi, v)); }
  // The grip moves the note over its board; the place goes out once the drag ends.
  function wireGrip(grip, node, m, b, overlay) {
    grip.addEventListener('pointerdown', function (e) {
      if (e.button !== 0 || state.placing) return;
      e.preventDefault();
      e.stopPropagation();
      var r = overlay.getBoundingClientRect();
      var from = { cx: e.clientX, cy: e.clientY, x: m.x, y: m.y,
                   sx: b.width / Math.max(1, r.width), sy: b.height / Math.max(1, r.height) };
      var moved = false;
      grip.setPointerCapture(e.pointerId);
      function move(ev) {
        var x = clamp(Math.round(from.x + (ev.clientX - from.cx) * from.sx), 0, b.width);
        var y = clamp(Math.round(from.y + (ev.clientY - from.cy) * from.sy), 0, b.height);
        if (x === m.x && y === m.y) return;
        moved = true;
        m.x = x;
        m.y = y;
        node.style.left = (m.x / b.width * 100) + '%';
        node.style.top = (m.y / b.height * 100) + '%';
      }
      function end(ev) {
        if (ev.type === 'pointerup') move(ev);
        grip.removeEventListener('pointermove', move);
        grip.removeEventListener('pointerup', end);
        grip.removeEventListener('pointercancel', end);
        if (moved) postMarks();
      }
      grip.addEventListener('pointermove', move);
      grip.addEventListener('pointerup', end);
      grip.addEventListener('pointercancel', end);
    });
  }
  function drawNote(overlay, m, b) {
    var ink = inks[m.color] || inks.red;
    var node = document.createElement('div');
    node.className = 'note';
    node.dataset.id = m.id;
    node.style.left = (m.x / b.width * 100) + '%';
    node.style.top = (m.y / b.height * 100) + '%';
    node.style.background = wash(ink);
    node.style.borderColor = ink;
    var grip = document.createElement('div');
    grip.className = 'note-grip';
    grip.style.background = ink;
    grip.title = 'Drag to move the note';
    var text = document.createElement('div');
    text.className = 'note-text';
    text.contentEditable = 'true';
    text.textContent = m.text;
    text.addEventListener('input', function () { m.text = text.innerText.replace(/\n$/, ''); postMarks(); });
    // A note that waits for its place may land over this one: the board takes that press.
    node.addEventListener('pointerdown', function (e) { if (!state.placing) e.stopPropagation(); });
    wireGrip(grip, node, m, b, overlay);
    node.appendChild(grip);
    node.appendChild(text);
    overlay.appendChild(node);
  }
  function drawMarks() {
    // The note being written keeps its caret through a redraw.
    var active = document.activeElement;
    var writing = active && active.classList && active.classList.contains('note-text') ? active.parentNode.dataset.id : null;
    rowsEl.querySelectorAll('.overlay').forEach(function (o) {
      o.querySelector('svg').textContent = '';
      o.querySelectorAll('.pin, .note').forEach(function (n) { n.remove(); });
    });
    state.marks.forEach(function (m) {
      var el = boardEl(m.file);
      var b = boardOf(m.file);
      if (!el || !b) return;
      var overlay = el.querySelector('.overlay');
      if (m.kind === 'ink') { drawInk(overlay.querySelector('svg'), m, false); return; }
      if (m.kind === 'note') { drawNote(overlay, m, b); return; }
      var node = document.createElement('div');
      node.className = 'pin';
      node.dataset.id = m.id;
      node.style.left = (m.x / b.width * 100) + '%';
      node.style.top = (m.y / b.height * 100) + '%';
      node.style.background = inks[m.color] || inks.red;
      node.textContent = m.n;
      if (m.text) node.title = m.text;
      overlay.appendChild(node);
    });
    var again = writing && noteText(writing);
    if (again) {
      again.focus();
      var range = document.createRange();
      range.selectNodeContents(again);
      range.collapse(false);
      var sel = window.getSelection();
      sel.removeAllRanges();
      sel.addRange(range);
    }
  }
  function editText(mark) {
    var el = boardEl(mark.file);
    var pin = el && el.querySelector('.pin[data-id="' + mark.id + '"]');
    if (!pin) return;
    var field = document.createElement('div');
    field.className = 'comment-field';
    field.contentEditable = 'true';
    field.style.left = pin.style.left;
    field.style.top = 'calc(' + pin.style.top + ' + 14px)';
    field.style.background = 'var(--raised)';
    field.style.color = 'var(--ink)';
    field.addEventListener('pointerdown', function (e) { e.stopPropagation(); });
    field.addEventListener('input', function () { mark.text = field.innerText; postMarks(); });
    field.addEventListener('blur', function () { field.remove(); drawMarks(); });
    pin.parentNode.appendChild(field);
    field.focus();
  }

  function drawBubbles() {
    document.body.classList.toggle('hidden-bubbles', !state.shownBubbles);
    rowsEl.querySelectorAll('.bubble').forEach(function (n) { n.remove(); });
    state.threads.forEach(function (t) {
      var el = boardEl(t.file);
      var b = boardOf(t.file);
      if (!el || !b) return;
      var node = document.createElement('div');
      node.className = 'bubble' + (t.unread ? ' unread' : '') + (t.active ? ' active' : '');
      node.dataset.id = t.id;
      node.textContent = t.initials;
      node.title = t.title + (t.count > 1 ? ' (' + t.count + ')' : '');
      node.style.left = (t.x / b.width * 100) + '%';
      node.style.top = (t.y / b.height * 100) + '%';
      node.style.pointerEvents = 'auto';
      node.addEventListener('pointerdown', function (e) { e.stopPropagation(); });
      node.addEventListener('click', function (e) { e.stopPropagation(); bridge.post('comments.open', { id: t.id }); });
      el.querySelector('.overlay').appendChild(node);
    });
  }

  function setZoom(zoom, report) {
    if (zoom === null || zoom === undefined) {
      state.fitted = true;
      state.zoom = fitZoom();
      layout();
      if (report) bridge.post('canvas.fitted', { zoom: state.zoom });
    } else {
      state.fitted = false;
      state.zoom = Math.max(0.05, Math.min(4, Number(zoom) || 1));
      layout();
      if (report) bridge.post('canvas.zoomed', { zoom: state.zoom });
    }
  }

  function setTool(tool) {
    state.tool = tool || 'hand';
    // Drawing drops a note that waits for its place; the hand (which comes with it) keeps it.
    if (state.tool !== 'hand' && state.tool !== 'note') setPlacing(null);
    document.body.className = document.body.className.replace(/\btool-\w+/g, '').trim();
    document.body.classList.add('tool-' + (state.tool === 'note' ? 'hand' : state.tool));
  }

  bridge.on('theme', function (p) { document.documentElement.classList.toggle('dark', p.scheme === 'dark'); });
  bridge.on('host', function (p) { state.annotate = !!p.annotate; });
  bridge.on('canvas.render', function (p) {
    state.base = typeof p.base === 'string' ? p.base : '';
    state.boards = Array.isArray(p.boards) ? p.boards.filter(function (b) { return b && typeof b.file === 'string'; }).map(function (b) {
      return { file: b.file, name: String(b.name || b.file), width: Number(b.width) || 1280, height: Number(b.height) || 800,
               modified: Number(b.modified) || 0, revision: Number(b.revision) || 0, unreadable: b.unreadable === true };
    }) : [];
    build();
    var fitted = p.zoom === null || p.zoom === undefined;
    setZoom(p.zoom, false);
    setTimeout(function () {
      if (fitted) bridge.post('canvas.fitted', { zoom: state.zoom });
      bridge.post('canvas.shown', { zoom: state.zoom });
    }, 0);
  });
  bridge.on('canvas.setZoom', function (p) { setZoom(p.zoom, true); });
  bridge.on('canvas.cover', function (p) {
    state.covers = Array.isArray(p.rects) ? p.rects.filter(function (r) { return r && typeof r.y === 'number'; }) : [];
    layout();
  });
  bridge.on('annotate.setTool', function (p) {
    if (typeof p.ink === 'string' && inks[p.ink]) state.ink = p.ink;
    setTool(typeof p.tool === 'string' ? p.tool : 'hand');
  });
  bridge.on('annotate.addNote', function (p) {
    setPlacing({ ink: typeof p.ink === 'string' && inks[p.ink] ? p.ink : state.ink });
  });
  bridge.on('annotate.remove', function (p) {
    state.marks = state.marks.filter(function (m) { return m.id !== p.id; });
    drawMarks();
    postMarks();
  });
  bridge.on('annotate.markSent', function (p) {
    var ids = Array.isArray(p.ids) ? p.ids : [];
    state.marks = state.marks.filter(function (m) { return ids.indexOf(m.id) < 0; });
    drawMarks();
  });
  bridge.on('annotate.undo', function () { state.marks.pop(); drawMarks(); postMarks(); });
  bridge.on('annotate.clear', function () { state.marks = []; drawMarks(); postMarks(); });
  bridge.on('annotate.frame', function (p) {
    var el = boardEl(p.file);
    if (!el) { bridge.post('annotate.framed', { request: p.request }); return; }
    state.framing = { left: scroller.scrollLeft, top: scroller.scrollTop };
    document.body.classList.add('framing');
    el.classList.add('framed');
    var frame = el.querySelector('.frame');
    var r = frame.getBoundingClientRect();
    scroller.scrollLeft += r.left - 16;
    scroller.scrollTop += r.top - 16;
    setTimeout(function () {
      var f = frame.getBoundingClientRect();
      bridge.post('annotate.framed', { request: p.request, rect: { x: f.left, y: f.top, width: f.width, height: f.height } });
    }, 0);
  });
  bridge.on('annotate.restore', function () {
    document.body.classList.remove('framing');
    rowsEl.querySelectorAll('.framed').forEach(function (n) { n.classList.remove('framed'); });
    if (state.framing) { scroller.scrollLeft = state.framing.left; scroller.scrollTop = state.framing.top; }
    state.framing = null;
  });
  bridge.on('comments.render', function (p) {
    state.threads = Array.isArray(p.threads) ? p.threads.filter(function (t) { return t && typeof t.id === 'string'; }) : [];
    state.shownBubbles = p.shown !== false;
    drawBubbles();
  });
  bridge.on('comments.reveal', function (p) {
    var node = rowsEl.querySelector('.bubble[data-id="' + CSS.escape(String(p.id)) + '"]');
    if (node) node.scrollIntoView({ block: 'center', inline: 'center' });
  });

  document.addEventListener('keydown', function (e) {
    if (e.target && e.target.isContentEditable) {
      if (e.key === 'Escape') e.target.blur();
      return;
    }
    if (e.key === 'Escape' && state.placing) { setPlacing(null); return; }
    if (e.key === 'Escape') { bridge.post('escape', {}); return; }
    var picked = { v: 'select', p: 'pen', c: 'comment' }[e.key];
    if (picked && !e.ctrlKey && !e.metaKey && !e.altKey) {
      setTool(picked === 'select' ? 'hand' : picked);
      bridge.post('annotate.tool', { tool: picked });
    }
  });
  scroller.addEventListener('wheel', function (e) {
    if (!e.ctrlKey) return;
    e.preventDefault();
    setZoom(state.zoom * (e.deltaY < 0 ? 1.1 : 1 / 1.1), true);
  }, { passive: false });
  window.addEventListener('resize', function () {
    if (state.fitted && state.boards.length) setZoom(null, true); else layout();
  });
  // The hand drags the canvas.
  (function () {
    var from = null;
    scroller.addEventListener('pointerdown', function (e) {
      if (state.tool !== 'hand' || e.button !== 0 || (e.target.closest && e.target.closest('.label, .bubble, .note'))) return;
      from = { x: e.clientX, y: e.clientY, left: scroller.scrollLeft, top: scroller.scrollTop };
    });
    window.addEventListener('pointermove', function (e) {
      if (!from) return;
      scroller.scrollLeft = from.left - (e.clientX - from.x);
      scroller.scrollTop = from.top - (e.clientY - from.y);
    });
    window.addEventListener('pointerup', function () { from = null; });
  })();

  setTool('hand');
  bridge.post('ready', { plugin: 'canvas', version: '1' });
})();
