// A chart's key says which line is which only when each mark shows: wide
// enough to see, painted in a colour other than what lies behind it, and the
// colour its series is drawn in.
(function () {
  var out = [];
  var series = {'k-avg': ['.spark .line', 'stroke'], 'k-band': ['.spark .band', 'fill'],
                'k-ma5': ['.spark .ma5', 'stroke'], 'k-ma20': ['.spark .ma20', 'stroke'],
                'k-vol': ['.hist-vol rect', 'fill']};
  function colours(text) { return (text.match(/rgba?\([^)]*\)/g) || []).filter(function (c) { return !/,\s*0\)$/.test(c); }); }
  function ground(e) {
    for (; e; e = e.parentElement) {
      var c = getComputedStyle(e).backgroundColor;
      if (colours(c).length) return c;
    }
    return '';
  }
  document.querySelectorAll('main.content .hist-key').forEach(function (key) {
    var wrap = key.closest('.hist-wrap') || document, behind = ground(key);
    key.querySelectorAll('i').forEach(function (i) {
      var name = (i.parentElement.textContent.trim() || i.className).slice(0, 30);
      var b = i.getBoundingClientRect(), s = getComputedStyle(i);
      if (b.width < 8 || b.height < 1)
        out.push('key mark "' + name + '" is ' + Math.round(b.width * 10) / 10 + ' by ' + Math.round(b.height * 10) / 10 + ' px');
      var paint = colours(s.backgroundColor).concat(colours(s.backgroundImage));
      ['Top', 'Bottom', 'Left', 'Right'].forEach(function (side) {
        if (s['border' + side + 'Style'] !== 'none' && parseFloat(s['border' + side + 'Width']) > 0)
          paint = paint.concat(colours(s['border' + side + 'Color']));
      });
      paint = paint.filter(function (c) { return c !== behind; });
      if (!paint.length) { out.push('key mark "' + name + '" has no colour'); return; }
      var kind = Array.from(i.classList).find(function (c) { return series[c]; });
      var drawn = kind && wrap.querySelector(series[kind][0]);
      if (drawn && paint.indexOf(getComputedStyle(drawn)[series[kind][1]]) < 0)
        out.push('key mark "' + name + '" in ' + paint.join(' ') + ', its series in ' + getComputedStyle(drawn)[series[kind][1]]);
    });
  });
  return out;
})
