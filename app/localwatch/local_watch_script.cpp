/*
 * Holds the browser side of the Local watch as one string, ready to be put into the page. The
 * script looks up its elements once when it runs, so it must come after the panel and the settings
 * form in the page. Parts whose elements are absent simply stay idle.
 */
#include "app/localwatch/local_watch_script.hpp"

namespace vantrel::app {

// The header's extern declaration gives this constant external linkage; without that include it
// would be private to this file. The text must not contain the closing delimiter of the raw
// string. A sound test sends the form's current values, so unsaved choices can be heard, and
// data-lw-test="lookout" picks the lookout fields. The check button is disabled while a check runs
// and enabled again whether it succeeds or fails.
const std::string_view kLocalWatchScript = R"JS(<script>(() => {
  const live = document.getElementById('lw-live');
  if (live) setInterval(() => {
    fetch('/localwatch/panel', { credentials: 'same-origin' })
      .then((r) => r.ok ? r.text().then((html) => { live.innerHTML = html; }) : null)
      .catch(() => {});
  }, 2000);
  const post = (url, body) => fetch(url, { method: 'POST', credentials: 'same-origin', body: body || undefined });
  const json = (r) => { if (!r.ok) throw new Error('Error ' + r.status); return r.json(); };

  document.querySelectorAll('[data-lw-test]').forEach((b) => b.addEventListener('click', () => {
    const form = b.closest('form');
    if (!form) return;
    const lookout = b.getAttribute('data-lw-test') === 'lookout';
    const field = (name) => { const e = form.elements.namedItem(name); return e ? e.value : ''; };
    const body = new URLSearchParams();
    body.set('sound', field(lookout ? 'lookout_sound' : 'sound'));
    body.set('volume', field(lookout ? 'lookout_volume' : 'volume'));
    post('/localwatch/test', body).catch(() => {});
  }));

  const simulate = document.querySelector('[data-lw-simulate]');
  if (simulate) simulate.addEventListener('click', () => {
    post('/localwatch/simulate').then(json).then((a) => {
      if (a && a.message && window.notice) window.notice(a.message);
    }).catch(() => {});
  });

  const check = document.querySelector('[data-lw-check]');
  if (check) check.addEventListener('click', () => {
    const box = document.querySelector('[data-lw-checked]');
    const say = (text) => { if (box) box.textContent = text; };
    check.disabled = true;
    say('Reading every EVE client…');
    post('/localwatch/check').then(json).then((a) => {
      // A check that didn't finish says so: its empty rows don't mean no client runs.
      if (!a || a.failed === true) throw new Error('the check failed');
      const rows = Array.isArray(a.rows) ? a.rows : [];
      if (!rows.length) { say('No EVE client with a pilot logged in is running.'); return; }
      if (!box) return;
      box.textContent = '';
      rows.forEach((row) => {
        const p = document.createElement('p');
        p.className = 'small ' + (row[2] === true ? 'ok' : 'warnc');
        p.textContent = String(row[0]) + ': ' + String(row[1]);
        box.appendChild(p);
      });
    }).catch(() => say('The check did not finish. Try again.')).finally(() => { check.disabled = false; });
  });
})();</script>)JS";

}  // namespace vantrel::app
