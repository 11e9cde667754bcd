// What narrow windows must not lose, per page: the top bar holds every tab of
// its section in its strip, its title whole and its players count; the parts
// the sheet restacks as the window narrows are still drawn; Home's attention
// list sits under the pilots wherever the two share a column; a date or time in a When column
// stays on one line.
(function () {
  var out = [];
  function box(e) { return e.getBoundingClientRect(); }
  function drawn(e) { var r = box(e); return e.getClientRects().length > 0 && r.width > 0 && r.height > 0; }
  function name(e) { return e.textContent.trim().replace(/\s+/g, ' ').slice(0, 40); }
  var bar = document.querySelector('header.topbar');
  if (bar) {
    var b = box(bar);
    var inside = function (r, o) { return r.left >= o.left - 1 && r.right <= o.right + 1 && r.top >= o.top - 1 && r.bottom <= o.bottom + 1; };
    var parts = Array.from(bar.children);
    parts.forEach(function (p, i) {
      if (!drawn(p)) { out.push('top bar: ' + p.tagName.toLowerCase() + ' "' + name(p) + '" not drawn'); return; }
      if (!inside(box(p), b)) out.push('top bar: "' + name(p) + '" outside the bar');
      // The title whole to the pixel: an ellipsis or a clipped letter shows in its scroll width.
      if (p.scrollWidth > p.clientWidth + (p.matches('h1') ? 0 : 1) && !p.matches('.sectabs'))
        out.push('top bar: "' + name(p) + '" cut');
      parts.slice(i + 1).forEach(function (q) {
        var r = box(p), s = box(q);
        if (Math.min(r.right, s.right) - Math.max(r.left, s.left) > 1 && Math.min(r.bottom, s.bottom) - Math.max(r.top, s.top) > 1)
          out.push('top bar: "' + name(p) + '" over "' + name(q) + '"');
      });
    });
    var strip = bar.querySelector('.sectabs');
    if (strip)
      strip.querySelectorAll('a').forEach(function (a) {
        if (!drawn(a) || !inside(box(a), box(strip)) || a.scrollWidth > a.clientWidth + 1)
          out.push('top bar: tab "' + name(a) + '" out of sight');
      });
    var info = bar.querySelector('.top-info');
    var players = info && Array.from(info.children).find(function (e) { return /Tranquility/.test(e.textContent); });
    if (!players) out.push('top bar: no players count');
    if (info)
      Array.from(info.children).forEach(function (e) {
        if (!drawn(e) || !inside(box(e), box(info))) out.push('top bar: "' + name(e) + '" out of sight');
      });
  }
  var c = document.querySelector('main.content');
  if (!c) return out;
  // The columns of these layouts go under one another in a narrow window; none goes away.
  c.querySelectorAll('.pv-split > *, .cmd-grid > *, #feSide, .mb-grid > *, .mb-book > *, .mb2 > *, ' +
                     '.chain-page > *, .plex-main > *, .make-split > *, .ip > *, .mail > *').forEach(function (e) {
    if (e.closest('[hidden]') || e.matches('script, template, input')) return;
    if (!drawn(e)) out.push('hidden in a narrow window: ' + ((e.querySelector('h2, h3') || e).textContent.trim().slice(0, 40) || e.className));
  });
  var pilots = c.querySelector('.panel:has(table.cmd-pilots)'), attention = c.querySelector('.panel:has(.att-list)');
  var stacked = pilots && attention && Math.min(box(attention).right, box(pilots).right) > Math.max(box(attention).left, box(pilots).left);
  if (stacked && box(attention).top < box(pilots).bottom - 1)
    out.push('Needs attention above the end of Pilots: ' + Math.round(box(attention).top) + ' < ' + Math.round(box(pilots).bottom));
  c.querySelectorAll('table').forEach(function (t) {
    if (!t.tHead || !t.tHead.rows.length) return;
    var heads = Array.from(t.tHead.rows[0].cells);
    var when = heads.findIndex(function (h) { return h.textContent.trim() === 'When'; });
    if (when < 0) return;
    Array.from(t.tBodies).forEach(function (body) {
      Array.from(body.rows).forEach(function (r) {
        if (r.cells.length !== heads.length || !r.cells[when].textContent.trim()) return;
        var range = document.createRange(); range.selectNodeContents(r.cells[when]);
        var lines = Array.from(range.getClientRects()).filter(function (q) { return q.width > 0 && q.height > 0; });
        if (lines.some(function (q) { return q.top >= lines[0].bottom - 1; }))
          out.push('When over two lines: ' + name(r.cells[when]));
      });
    });
  });
  return out;
})
