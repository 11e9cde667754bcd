/*
 * Holds the browser side of the page as one string, which render_gank_watch appends after the
 * markup. A ten-second timer swaps fresh alert HTML into the panel and compares its newest stamp
 * with the last one seen to decide on sound and flash. Forms and row buttons go through one post
 * helper, which turns HTTP errors and network failures into an ordinary answer with ok set to
 * false, so the handlers need no error path of their own. After success a handler either removes
 * its row or reloads the page, since the tables are rendered on the server.
 */
#include "app/gankwatch/gank_watch_script.hpp"

namespace vantrel::app {

// Stamps are compared as text, so they need a format that sorts by time, and the first gw-alert
// must carry the newest. "latest" moves on with each poll, so one alert beeps once, and an empty
// panel leaves it alone; "opened" stays at its value from page load, so rows that arrived since
// are highlighted again after every swap. Reading offsetWidth between removing and adding gw-flash
// forces a layout, without which the animation wouldn't restart. Storage and audio sit in try
// blocks because browsers may refuse them. The text must not contain the raw string's closing
// sequence.
const std::string_view kGankWatchScript = R"JS(<script>(() => {
  const say = (a) => { if (window.notice) notice(a.message, a.href ? { href: a.href, label: a.label } : null); };
  const post = (url, body) => fetch(url, { method: 'POST', credentials: 'same-origin', body: body || undefined })
    .then((r) => r.ok ? r.json() : { ok: false, message: 'Error ' + r.status })
    .catch(() => ({ ok: false, message: "Couldn't reach the app." }));
  const reload = (ms) => setTimeout(() => location.reload(), ms);
  const $ = (id) => document.getElementById(id);
  const alerts = $('gw-alerts'), live = $('gw-live');
  const latestOf = () => {
    const a = alerts && alerts.querySelector('.gw-alert');
    return a ? a.getAttribute('data-latest') || '' : '';
  };
  let latest = latestOf();
  const opened = latest;

  let sound = false;
  try { sound = localStorage.getItem('vantrel.gw.sound') === '1'; } catch (e) {}
  const beep = () => { try {
    const ctx = new (window.AudioContext || window.webkitAudioContext)();
    [880, 660].forEach((hz, i) => {
      const t = ctx.currentTime + i * 0.22, o = ctx.createOscillator(), g = ctx.createGain();
      o.frequency.value = hz; g.gain.setValueAtTime(0.25, t); g.gain.exponentialRampToValueAtTime(0.001, t + 0.18);
      o.connect(g); g.connect(ctx.destination); o.start(t); o.stop(t + 0.2);
    });
  } catch (e) {} };
  const soundBox = $('gw-sound');
  if (soundBox) {
    soundBox.checked = sound;
    soundBox.addEventListener('change', () => {
      sound = soundBox.checked;
      try { localStorage.setItem('vantrel.gw.sound', sound ? '1' : '0'); } catch (e) {}
      if (sound) beep();
    });
  }

  const two = (n) => String(n).padStart(2, '0');
  setInterval(() => {
    fetch('/gankers/alerts', { credentials: 'same-origin' }).then((r) => {
      if (!r.ok) return;
      return r.text().then((html) => {
        if (!alerts) return;
        alerts.innerHTML = html;
        const now = latestOf();
        alerts.querySelectorAll('tr[data-last]').forEach((tr) => {
          if (tr.getAttribute('data-last') > opened) tr.classList.add('gw-fresh');
        });
        if (now && now > latest) {
          if (sound) beep();
          if (live) { live.classList.remove('gw-flash'); void live.offsetWidth; live.classList.add('gw-flash'); }
        }
        if (now) latest = now;
        const d = new Date(), up = $('gw-updated');
        if (up) up.textContent = 'updated ' + two(d.getHours()) + ':' + two(d.getMinutes()) + ':' + two(d.getSeconds()) + ', every 10 s';
      });
    }).catch(() => {});
  }, 10000);

  const form = $('gw-form');
  if (form) form.addEventListener('submit', (e) => {
    e.preventDefault();
    post(form.getAttribute('action'), new URLSearchParams(new FormData(form))).then((a) => { say(a); if (a.ok) reload(1200); });
  });
  // The round may wait for another one (the sweep's) to finish: busy until the
  // reload, so that newer data coming ready meanwhile doesn't swap the page
  // under the button and its answer.
  document.querySelectorAll('[data-gw-apply]').forEach((b) => b.addEventListener('click', () => {
    b.disabled = true;
    b.setAttribute('aria-busy', 'true');
    b.textContent = 'Syncing…';
    post('/gankers/apply').then((a) => { say(a); reload(1500); });
  }));

  const search = $('gw-search'), list = $('gw-list'), count = $('gw-count');
  if (search) search.addEventListener('input', () => {
    const q = search.value.trim().toLowerCase();
    let shown = 0;
    document.querySelectorAll('tr[data-gw-name]').forEach((tr) => {
      const hit = !q || tr.getAttribute('data-gw-name').split('|').some((part) => part.includes(q));
      tr.hidden = !hit;
      if (hit && list && list.contains(tr)) shown++;
    });
    const total = list ? list.querySelectorAll('tr[data-gw-name]').length : 0;
    if (count) count.textContent = q ? shown + ' of ' + total + ' match' : 'most ganks first';
  });

  const onEach = (attr, run) => document.querySelectorAll('[' + attr + ']').forEach((b) =>
    b.addEventListener('click', () => run(b, b.getAttribute(attr))));
  const dropRow = (b, a) => {
    say(a);
    if (a.ok) { const tr = b.closest('tr'); if (tr) tr.remove(); } else b.disabled = false;
  };
  onEach('data-gw-never', (b, id) => {
    b.disabled = true;
    post('/gankers/never', new URLSearchParams({ id: id, on: '1' })).then((a) => dropRow(b, a));
  });
  const manual = $('gw-manual');
  if (manual) manual.addEventListener('submit', (e) => {
    e.preventDefault();
    post('/gankers/manual', new URLSearchParams(new FormData(manual))).then((a) => { say(a); if (a.ok) reload(1200); });
  });
  onEach('data-gw-unmark', (b, id) => {
    b.disabled = true;
    post('/gankers/manual', new URLSearchParams({ remove: id })).then((a) => dropRow(b, a));
  });
  onEach('data-gw-allow', (b, id) => {
    post('/gankers/never', new URLSearchParams({ id: id, on: '0' })).then((a) => { say(a); if (a.ok) reload(800); });
  });
})();</script>)JS";

}  // namespace vantrel::app
