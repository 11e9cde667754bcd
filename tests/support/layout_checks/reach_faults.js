// What a player can't reach or read whole: a button, field, select or link
// past the edge of a box that hides what overflows it (no wheel or bar scrolls
// such a box, whatever a script can do); a segment whose buttons are not on
// one row; an opened details whose content starts above its summary's foot
// (a menu dropping from the summary floats aside and is not its content); a
// field whose placeholder is wider than the field.
(function () {
  var out = [];
  var c = document.querySelector('main.content');
  if (!c) return out;
  function fault(t) { if (out.indexOf(t) < 0) out.push(t); }
  function st(e) { return getComputedStyle(e); }
  function say(t) { return t.replace(/\s+/g, ' ').trim().slice(0, 40); }
  function what(e) { return e.tagName.toLowerCase() + (typeof e.className === 'string' && e.className.trim() ? '.' + e.className.trim().split(/\s+/)[0] : ''); }
  function seen(e) {
    for (; e && e !== document.body; e = e.parentElement) {
      var s = st(e);
      if (s.visibility !== 'visible' || s.display === 'none' || !(parseFloat(s.opacity) > 0)) return false;
    }
    return true;
  }
  function shown(e) { return seen(e) && e.getClientRects().length > 0; }
  function name(e) { return say(e.textContent || e.value || e.placeholder || e.getAttribute('aria-label') || e.name || ''); }
  var far = 1e9;
  function inner(e) {
    var r = e.getBoundingClientRect(), s = st(e);
    return {l: r.left + parseFloat(s.borderLeftWidth), t: r.top + parseFloat(s.borderTopWidth),
            r: r.right - parseFloat(s.borderRightWidth), b: r.bottom - parseFloat(s.borderBottomWidth)};
  }
  var hides = /hidden|clip/, rolls = /auto|scroll/;
  // Out of reach: past the inner edge of a box around the control that hides
  // its overflow. A box that scrolls between the two brings the control
  // anywhere in its own view, so then what counts is whether enough of that
  // view shows inside the hiding box to hold the control. A box positioned
  // out of the flow is clipped only by the boxes its position is measured
  // from; one fixed in the window by none.
  c.querySelectorAll('button, .btn, input:not([type=hidden]), select, textarea, a[href]').forEach(function (e) {
    if (!shown(e)) return;
    var b = e.getBoundingClientRect();
    if (b.width <= 0 || b.height <= 0) return;
    // A link is out of reach once its middle is: text cut short with an ellipsis still takes the click.
    var link = e.matches('a') && !e.matches('.btn');
    var axes = {x: {lo: b.left, hi: b.right, need: link ? b.width / 2 : b.width, rolled: false, side: 'side'},
                y: {lo: b.top, hi: b.bottom, need: link ? b.height / 2 : b.height, rolled: false, side: 'top or foot'}};
    var own = st(e).position;
    if (own === 'fixed') return;
    var free = own === 'absolute';
    for (var p = e.parentElement; p && p !== document.body; p = p.parentElement) {
      var s = st(p), counts = !(free && s.position === 'static');
      if (counts) {
        var i = inner(p);
        [['x', s.overflowX, i.l, i.r], ['y', s.overflowY, i.t, i.b]].forEach(function (k) {
          var a = axes[k[0]];
          if (rolls.test(k[1])) { a.lo = Math.max(k[2], a.rolled ? a.lo : -far); a.hi = Math.min(k[3], a.rolled ? a.hi : far); a.rolled = true; return; }
          if (!hides.test(k[1])) return;
          var room = Math.min(a.hi, k[3]) - Math.max(a.lo, k[2]);
          var cut = a.rolled || link ? room < a.need - 1 : a.lo < k[2] - 1 || a.hi > k[3] + 1;
          if (cut)
            fault(what(e) + ' "' + name(e) + '" out of reach past the ' + a.side + ' of ' + what(p) +
                  ', which hides what overflows it');
          a.lo = Math.max(a.lo, k[2]); a.hi = Math.min(a.hi, k[3]);
        });
      }
      if (s.position === 'fixed') break;
      if (s.position === 'absolute') free = true;
      else if (s.position !== 'static' || s.transform !== 'none') free = false;
    }
  });
  // A segment: its buttons side by side on one row.
  c.querySelectorAll('.seg, .ip-seg').forEach(function (g) {
    if (!shown(g)) return;
    var parts = Array.from(g.children).filter(function (k) { return shown(k) && k.getBoundingClientRect().width > 0; });
    if (parts.length < 2) return;
    var first = parts[0].getBoundingClientRect();
    if (parts.some(function (k) { var r = k.getBoundingClientRect(); return r.top >= first.bottom - 1 || r.bottom <= first.top + 1; }))
      fault('segment "' + say(g.textContent) + '" not on one row');
  });
  // An opened details: what it shows starts below its summary.
  c.querySelectorAll('details[open]').forEach(function (d) {
    var summary = Array.from(d.children).find(function (k) { return k.tagName === 'SUMMARY'; });
    if (!summary || !shown(d) || !shown(summary)) return;
    var foot = summary.getBoundingClientRect().bottom;
    Array.from(d.children).forEach(function (k) {
      if (k === summary || !shown(k) || /absolute|fixed/.test(st(k).position)) return;
      var r = k.getBoundingClientRect();
      if (r.height > 0 && r.top < foot - 1)
        fault('opened "' + say(summary.textContent) + '" shows ' + what(k) + ' ' + Math.round(foot - r.top) +
              ' px above its summary\'s foot');
    });
  });
  // A placeholder read whole: its text fits the field's content box, unless
  // the field already takes the whole width of the box it is laid out in.
  var pen = document.createElement('canvas').getContext('2d');
  c.querySelectorAll('input[placeholder]:not([type]), input[placeholder][type=text], input[placeholder][type=search], ' +
                     'input[placeholder][type=email], input[placeholder][type=number], input[placeholder][type=url]').forEach(function (f) {
    if (!shown(f) || f.value !== '' || !f.placeholder.trim()) return;
    var s = st(f);
    pen.font = s.fontStyle + ' ' + s.fontWeight + ' ' + s.fontSize + ' ' + s.fontFamily;
    var text = pen.measureText(f.placeholder).width;
    var room = f.clientWidth - parseFloat(s.paddingLeft) - parseFloat(s.paddingRight);
    var up = f.parentElement, us = st(up);
    var line = up.clientWidth - parseFloat(us.paddingLeft) - parseFloat(us.paddingRight);
    if (room > 0 && text > room + 1 && f.getBoundingClientRect().width < line - 1)
      fault('placeholder "' + say(f.placeholder) + '" cut: ' + Math.round(text) + ' px in a field of ' + Math.round(room));
  });
  return out;
})
