// Per page: what is wider than its box, which texts overlap, which run together.
(function (regions) {
  var out = [];
  var c = document.querySelector('main.content');
  c.querySelectorAll('details').forEach(function (d) { d.open = true; });   // what a player opens
  if (c.scrollWidth > c.clientWidth + 1) out.push('content ' + c.scrollWidth + ' in ' + c.clientWidth);
  c.querySelectorAll('.panel, .kpi, .card').forEach(function (e) {
    if (e.scrollWidth > e.clientWidth + 1)
      out.push((e.querySelector('h2, h3') || e).textContent.trim().slice(0, 40) + ': ' + e.scrollWidth + ' in ' + e.clientWidth);
  });
  c.querySelectorAll('table').forEach(function (t) {
    var whole = t.getBoundingClientRect().width;
    [t.tHead].concat(Array.from(t.tBodies)).forEach(function (part) {
      if (part && part.getBoundingClientRect().width < whole - 2) out.push('a table part narrower than its table');
    });
  });
  c.querySelectorAll('td, th, button, .btn').forEach(function (e) {
    if (getComputedStyle(e).textOverflow === 'ellipsis') return;   // cut on purpose, with its "…"
    if (e.scrollWidth > e.clientWidth + 1) out.push('cut: ' + e.textContent.trim().slice(0, 30));
  });
  // A diagram label that runs over a route or across a box edge needs a halo of
  // the colour behind it, so the line stops under its letters.
  c.querySelectorAll('svg.pi-diagram').forEach(function (svg) {
    var ground = getComputedStyle(svg).backgroundColor;
    var rects = Array.from(svg.querySelectorAll('rect')).map(function (r) {
      var x = r.x.baseVal.value, y = r.y.baseVal.value;
      return {x0: x, y0: y, x1: x + r.width.baseVal.value, y1: y + r.height.baseVal.value, fill: getComputedStyle(r).fill};
    });
    // Points along each route no more than 1 px apart, worked out from its
    // lines and curves where it has only those (reading them from the browser
    // one at a time is slow on a long curve), else read 2 px apart along it.
    function along(p) {
      var d = p.getAttribute('d') || '';
      if (/[^MLCZ0-9\s,.\-]/.test(d)) return null;
      var parts = d.match(/[MLCZ]|-?[0-9]*\.?[0-9]+/g) || [], out = [], at = null, start = null, cmd = '';
      function num() { return parseFloat(parts.shift()); }
      function line(a, b) {
        var n = Math.max(1, Math.ceil(Math.hypot(b.x - a.x, b.y - a.y)));
        for (var i = 1; i <= n; ++i) out.push({x: a.x + (b.x - a.x) * i / n, y: a.y + (b.y - a.y) * i / n});
      }
      while (parts.length) {
        if (/[MLCZ]/.test(parts[0])) cmd = parts.shift();
        else if (!cmd) return null;
        if (cmd === 'Z') { if (at && start) line(at, start); at = start; cmd = ''; continue; }
        if (cmd === 'M') { at = start = {x: num(), y: num()}; out.push(at); cmd = 'L'; continue; }
        if (!at) return null;
        if (cmd === 'L') { var b = {x: num(), y: num()}; line(at, b); at = b; continue; }
        var c1 = {x: num(), y: num()}, c2 = {x: num(), y: num()}, e = {x: num(), y: num()};
        // A cubic moves at most 3 times its longest control leg per unit of its parameter.
        var leg = Math.max(Math.hypot(c1.x - at.x, c1.y - at.y), Math.hypot(c2.x - c1.x, c2.y - c1.y), Math.hypot(e.x - c2.x, e.y - c2.y));
        for (var i = 1, n = Math.max(1, Math.ceil(3 * leg)); i <= n; ++i) {
          var t = i / n, u = 1 - t;
          out.push({x: u * u * u * at.x + 3 * u * u * t * c1.x + 3 * u * t * t * c2.x + t * t * t * e.x,
                    y: u * u * u * at.y + 3 * u * u * t * c1.y + 3 * u * t * t * c2.y + t * t * t * e.y});
        }
        at = e;
      }
      return out.some(function (q) { return !isFinite(q.x) || !isFinite(q.y); }) ? null : out;
    }
    var points = [];
    svg.querySelectorAll('path').forEach(function (p) {
      if (p.closest('marker')) return;
      var worked = along(p);
      if (worked) { points.push.apply(points, worked); return; }
      for (var l = 0, n = p.getTotalLength(); l <= n; l += 2) points.push(p.getPointAtLength(l));
    });
    svg.querySelectorAll('text').forEach(function (t) {
      var b = t.getBBox(), x1 = b.x + b.width, y1 = b.y + b.height;
      var over = points.some(function (q) { return q.x > b.x + 1 && q.x < x1 - 1 && q.y > b.y + 1 && q.y < y1 - 1; }) ||
        rects.some(function (r) {
          var meets = b.x < r.x1 && x1 > r.x0 && b.y < r.y1 && y1 > r.y0;
          return meets && !(b.x >= r.x0 && x1 <= r.x1 && b.y >= r.y0 && y1 <= r.y1);
        });
      if (!over) return;
      var behind = rects.find(function (r) {
        return r.fill !== 'none' && b.x >= r.x0 && b.x < r.x1 && b.y >= r.y0 && y1 <= r.y1;
      });
      var s = getComputedStyle(t);
      if (!s.paintOrder.startsWith('stroke') || parseFloat(s.strokeWidth) < 2 || s.stroke !== (behind ? behind.fill : ground))
        out.push('"' + t.textContent.slice(0, 30) + '" drawn over a line');
    });
  });
  // A title run into its detail: the last letter of one element's text and the
  // first of the next element's text on one line, with no space between them.
  var tail = /[\p{L}\p{N}%)\]]/u, head = /[\p{L}\p{N}]/u;
  function glyph(n, last) {
    var t = n.textContent, i = last ? t.search(/\S\s*$/) : t.search(/\S/);
    var r = document.createRange(); r.setStart(n, i); r.setEnd(n, i + 1);
    var rs = r.getClientRects();
    return rs.length ? {b: rs[last ? rs.length - 1 : 0], ch: t.charAt(i)} : null;
  }
  // A letter past the side of a box that clips it (text cut short with its "…") is not drawn.
  function hidden(n, b) {
    for (var p = n.parentElement; p && p !== c; p = p.parentElement) {
      if (getComputedStyle(p).overflowX === 'visible') continue;
      var r = p.getBoundingClientRect();
      if (b.left < r.left - 0.5 || b.right > r.right + 0.5) return true;
    }
    return false;
  }
  c.querySelectorAll(regions).forEach(function (region) {
    var nodes = [];
    var walk = document.createTreeWalker(region, NodeFilter.SHOW_TEXT);
    for (var n = walk.nextNode(); n && nodes.length < 3000; n = walk.nextNode())
      if (n.textContent.trim()) nodes.push(n);
    for (var i = 0; i + 1 < nodes.length; ++i) {
      var a = nodes[i], b = nodes[i + 1];
      if (a.parentElement === b.parentElement) continue;
      var ea = glyph(a, true), eb = glyph(b, false);
      if (!ea || !eb || !tail.test(ea.ch) || !head.test(eb.ch) || hidden(a, ea.b) || hidden(b, eb.b)) continue;
      var h = Math.min(ea.b.bottom, eb.b.bottom) - Math.max(ea.b.top, eb.b.top);
      if (h < Math.min(ea.b.height, eb.b.height) / 2) continue;   // not one line
      var gap = eb.b.left - ea.b.right;
      if (gap > -1 && gap < 1.5)
        out.push('"' + a.textContent.trim().slice(-30) + '" runs into "' + b.textContent.trim().slice(0, 30) + '"');
    }
  });
  return out.slice(0, 12);
})
