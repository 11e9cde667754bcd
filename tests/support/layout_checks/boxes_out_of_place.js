// Once the page is ready and has drawn two frames, each scrolled box that is
// not where it was left.
(async function (scrolled, ready) {
  var later = window.__shellTimers ? window.__shellTimers.st : setTimeout;
  for (var i = 0; i < 300 && !ready(); ++i) await new Promise(function (r) { later(r, 100); });
  if (!ready()) return ['the page was not ready again'];
  for (var f = 0; f < 2; ++f) await new Promise(function (r) { requestAnimationFrame(r); });
  var c = document.querySelector('main.content'), out = [];
  if (!scrolled.length) return ['no box scrolls on its own'];
  scrolled.forEach(function (w) {
    var e = c && Array.from(c.getElementsByTagName(w.name.split(/[#.]/)[0])).filter(function (o) {
      return name(o) === w.name; })[w.nth];
    if (!e) { out.push(w.name + ' is not there again'); return; }
    // A box a line put above the page moved may instead keep one of the rows
    // it showed where it stood in the window (a pressed one under the pointer).
    var now = {};
    items(e).forEach(function (k) { if (!(k[0] in now)) now[k[0]] = k[1]; });
    var stood = w.shown.some(function (s) {
      return s[0] in now && Math.abs(now[s[0]].getBoundingClientRect().top - s[1]) <= 1; });
    if (Math.abs(e.scrollTop - w.top) > 1 && !stood)
      out.push(w.name + ' lost its place: at ' + Math.round(e.scrollTop) + ' px down, not ' + Math.round(w.top));
    if (Math.abs(e.scrollLeft - w.left) > 1)
      out.push(w.name + ' lost its place: at ' + Math.round(e.scrollLeft) + ' px sideways, not ' + Math.round(w.left));
  });
  return out;
})
