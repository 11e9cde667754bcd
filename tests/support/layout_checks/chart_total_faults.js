// A stacked chart's day above its capped scale is read by the total written
// on its cut column: that total whole on one line, between the plot's sides
// (at the first and last columns too), above the time axis and below the
// chart's top edge (off the legend over the chart), and at least 2 px clear
// of every other text of its panel, the other cut day's total included.
(function () {
  var out = [];
  var c = document.querySelector('main.content');
  if (!c) return out;
  function drawn(e) {
    for (var p = e; p && p !== document.body; p = p.parentElement) {
      var s = getComputedStyle(p);
      if (s.display === 'none' || s.visibility !== 'visible' || !(parseFloat(s.opacity) > 0)) return false;
    }
    return e.getClientRects().length > 0;
  }
  function lines(e) {
    var r = document.createRange(); r.selectNodeContents(e);
    return Array.from(r.getClientRects()).filter(function (b) { return b.width > 0 && b.height > 0; });
  }
  function say(t) { return t.replace(/\s+/g, ' ').trim().slice(0, 30); }
  c.querySelectorAll('.stk.cut em').forEach(function (em) {
    if (!drawn(em)) return;
    var total = say(em.textContent), name = 'cut column\'s total "' + total + '"';
    var own = lines(em);
    if (!own.length) { out.push(name + ' not drawn'); return; }
    // Written across, a second line starts below the first; written upright, beside it.
    var upright = /^vertical|^sideways/.test(getComputedStyle(em).writingMode), first = own[0];
    if (own.some(function (b) {
      return upright ? b.left >= first.right - 1 || b.right <= first.left + 1 : b.top >= first.bottom - 1 || b.bottom <= first.top + 1;
    }))
      out.push(name + ' broken over lines');
    // Between the plot's sides and above its foot, and no higher than the chart's own top.
    var plot = em.closest('.chart-plot'), chart = em.closest('.chart');
    if (plot && chart) {
      var p = plot.getBoundingClientRect(), top = chart.getBoundingClientRect().top;
      own.forEach(function (b) {
        [['the plot\'s left', p.left - b.left], ['the plot\'s right', b.right - p.right], ['the chart\'s top', top - b.top],
         ['the plot\'s foot', b.bottom - p.bottom]].forEach(function (k) {
          if (k[1] > 0.5) out.push(name + ' past ' + k[0] + ' by ' + Math.round(k[1]) + ' px');
        });
      });
    }
    var panel = em.closest('.panel') || c;
    var walk = document.createTreeWalker(panel, NodeFilter.SHOW_TEXT);
    for (var n = walk.nextNode(); n; n = walk.nextNode()) {
      var pe = n.parentElement;
      if (!n.textContent.trim() || !pe || em.contains(pe) || pe.closest('script, style, template, [hidden]') || !drawn(pe))
        continue;
      var r = document.createRange(); r.selectNodeContents(n);
      var meets = Array.from(r.getClientRects()).some(function (q) {
        return q.width > 0 && q.height > 0 && own.some(function (b) {
          return q.left < b.right + 2 && q.right > b.left - 2 && q.top < b.bottom + 2 && q.bottom > b.top - 2;
        });
      });
      if (meets) out.push(name + ' touches "' + say(n.textContent) + '"');
    }
  });
  return out;
})
