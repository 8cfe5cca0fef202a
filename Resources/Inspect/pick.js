// Design mode's element pick, in the application's own script world. It defines
// window.__quorvelInspect once: pick({ink, wash, onInk}) outlines the element under the
// pointer and resolves, on a click, to {dom} describing that element; Escape or cancel()
// resolves the running pick with null. Running this text again changes nothing.
if (!window.__quorvelInspect) {
  const state = { running: null };
  const describe = (el) => {
    const rect = el.getBoundingClientRect();
    const attributes = [];
    for (const a of Array.from(el.attributes || [])) {
      if (a.name === 'class' || a.name === 'style') continue;
      attributes.push(a.name + '="' + String(a.value).slice(0, 200) + '"');
    }
    const path = [];
    for (let node = el; node && node.nodeType === 1 && path.length < 8; node = node.parentElement) {
      let part = node.tagName.toLowerCase();
      if (node.id) {
        part += '#' + node.id;
        path.unshift(part);
        break;
      }
      const parent = node.parentElement;
      if (parent) {
        const same = Array.from(parent.children).filter((c) => c.tagName === node.tagName);
        if (same.length > 1) part += ':nth-of-type(' + (same.indexOf(node) + 1) + ')';
      }
      path.unshift(part);
    }
    const computed = getComputedStyle(el);
    const styles = [];
    for (const name of ['display', 'position', 'color', 'background-color', 'font-family', 'font-size', 'font-weight',
                        'padding', 'margin', 'border-radius']) {
      const value = computed.getPropertyValue(name);
      if (value) styles.push(name + ': ' + value);
    }
    // A canvas board (its size in a meta named "board") names its file, which the application
    // looks up only inside the group's canvas folder.
    const meta = document.querySelector('meta[name="board" i]');
    let file = '';
    try {
      file = meta ? decodeURIComponent(String(location.pathname).split('/').pop() || '') : '';
    } catch (e) {
      file = '';
    }
    const board = file ? { board: file.replace(/\.[^.]*$/, ''), boardFile: file } : {};
    // The shape the composer reads, and the frame of the element's picture.
    return {
      ...board,
      tag: el.tagName.toLowerCase(),
      selector: path.join(' > '),
      page: String(location.href),
      viewWidth: window.innerWidth,
      viewHeight: window.innerHeight,
      x: rect.x,
      y: rect.y,
      width: rect.width,
      height: rect.height,
      text: (el.innerText || el.textContent || '').trim().slice(0, 500),
      attributes,
      classes: Array.from(el.classList || []).join(' '),
      html: (el.outerHTML || '').slice(0, 2000),
      styles,
    };
  };
  const finish = (value) => {
    const run = state.running;
    if (!run) return;
    state.running = null;
    run.cleanup();
    run.resolve(value);
  };
  window.__quorvelInspect = {
    pick(colors) {
      finish(null);
      const ink = (colors && colors.ink) || '#F0B341';
      const wash = (colors && colors.wash) || 'rgba(240,179,65,0.12)';
      const onInk = (colors && colors.onInk) || '#0F1113';
      return new Promise((resolve) => {
        const box = document.createElement('div');
        box.style.cssText = 'position:fixed;pointer-events:none;z-index:2147483647;box-sizing:border-box;display:none;'
          + 'border:2px solid ' + ink + ';background:' + wash + ';';
        const tag = document.createElement('div');
        tag.style.cssText = 'position:absolute;left:-2px;top:-20px;font:11px sans-serif;padding:1px 4px;'
          + 'background:' + ink + ';color:' + onInk + ';white-space:nowrap;';
        box.appendChild(tag);
        (document.body || document.documentElement).appendChild(box);
        let current = null;
        const over = (e) => {
          const el = e.target;
          if (!el || el.nodeType !== 1 || el === box || box.contains(el)) return;
          current = el;
          const r = el.getBoundingClientRect();
          box.style.display = 'block';
          box.style.left = r.left + 'px';
          box.style.top = r.top + 'px';
          box.style.width = r.width + 'px';
          box.style.height = r.height + 'px';
          tag.textContent = el.tagName.toLowerCase();
        };
        const swallow = (e) => {
          e.preventDefault();
          e.stopPropagation();
          e.stopImmediatePropagation();
        };
        const click = (e) => {
          swallow(e);
          const el = current || e.target;
          // The answer carries the element's frame in the viewport beside its description.
          const d = el && el.nodeType === 1 ? describe(el) : null;
          finish(d ? { dom: d, x: d.x, y: d.y, width: d.width, height: d.height, viewWidth: d.viewWidth, viewHeight: d.viewHeight } : null);
        };
        const key = (e) => {
          if (e.key === 'Escape') {
            swallow(e);
            finish(null);
          }
        };
        document.addEventListener('mouseover', over, true);
        document.addEventListener('mousedown', swallow, true);
        document.addEventListener('mouseup', swallow, true);
        document.addEventListener('click', click, true);
        document.addEventListener('keydown', key, true);
        state.running = {
          resolve,
          cleanup() {
            document.removeEventListener('mouseover', over, true);
            document.removeEventListener('mousedown', swallow, true);
            document.removeEventListener('mouseup', swallow, true);
            document.removeEventListener('click', click, true);
            document.removeEventListener('keydown', key, true);
            box.remove();
          },
        };
      });
    },
    cancel() {
      finish(null);
    },
  };
}
