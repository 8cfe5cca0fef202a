// Tells which front-end framework a page uses, in the page's own world (its globals are
// visible there). Defines window.__quorvelInspectFramework, a function that answers
// {name, version} (version null when the page does not say) or null for none found.
window.__quorvelInspectFramework = function () {
  const found = (name, version) => ({ name, version: version ? String(version) : null });
  const w = window;
  const d = document;
  try {
    if (w.__NEXT_DATA__ || d.getElementById('__next')) return found('Next.js', w.next && w.next.version);
    if (w.__NUXT__ || w.$nuxt || d.getElementById('__nuxt')) return found('Nuxt', w.$nuxt && w.$nuxt.$root && w.$nuxt.$root.constructor.version);
    if (w.___gatsby || d.getElementById('___gatsby')) return found('Gatsby', null);
    if (w.__remixContext) return found('Remix', null);
    if (w.__SVELTEKIT__ || Object.keys(w).some((k) => k.startsWith('__sveltekit'))) return found('SvelteKit', null);
    if (w.ng && typeof w.ng.getComponent === 'function' || d.querySelector('[ng-version]')) {
      const el = d.querySelector('[ng-version]');
      return found('Angular', el && el.getAttribute('ng-version'));
    }
    if (w.angular && w.angular.version) return found('AngularJS', w.angular.version.full);
    const hook = w.__REACT_DEVTOOLS_GLOBAL_HOOK__;
    const reactRoot = Array.from(d.querySelectorAll('body *')).slice(0, 2000).some((el) =>
      Object.keys(el).some((k) => k.startsWith('__reactFiber$') || k.startsWith('__reactContainer$') || k.startsWith('_reactRootContainer')));
    if (w.React || reactRoot || (hook && hook.renderers && hook.renderers.size > 0)) {
      let version = w.React && w.React.version;
      if (!version && hook && hook.renderers) for (const r of hook.renderers.values()) version = version || r.version;
      return found('React', version);
    }
    if (w.Vue || w.__VUE__ || d.querySelector('[data-v-app]') || Array.from(d.querySelectorAll('body *')).slice(0, 2000).some((el) => el.__vue__ || el.__vue_app__))
      return found('Vue', w.Vue && w.Vue.version);
    if (w.preact || w.__PREACT_DEVTOOLS__) return found('Preact', null);
    if (w.Solid$$ || w._$HY) return found('Solid', null);
    if (Array.from(d.querySelectorAll('body *')).slice(0, 2000).some((el) => Object.keys(el).some((k) => k.startsWith('__svelte'))) || d.querySelector('[class*="svelte-"]'))
      return found('Svelte', null);
    if (w.litElementVersions || w.litHtmlVersions) return found('Lit', w.litElementVersions && w.litElementVersions[0]);
    if (w.Alpine) return found('Alpine.js', w.Alpine.version);
    if (w.htmx) return found('htmx', w.htmx.version);
    if (w.Ember) return found('Ember', w.Ember.VERSION);
    if (w.jQuery) return found('jQuery', w.jQuery.fn && w.jQuery.fn.jquery);
  } catch (e) {
    return null;
  }
  return null;
};
