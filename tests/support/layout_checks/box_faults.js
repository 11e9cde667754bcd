// What a player sees at a box's edges and in its lines: text or a field that
// sits on the inner left or right edge of the panel, card or drawn box (a
// border or a fill of its own) around it; two texts drawn over each other
// anywhere in the content (labels placed on a chart or a board included); a
// button, tab, segment, chip, key, filter or column heading whose label breaks
// onto a second line; a column,
// chip or button cut off sideways by its box with no scroll bar in sight (nor
// one within a window's height under it), or past the window's edge, and a scrolling box cut off by a box that clips it;
// a button, chip, card, reading, field or segment (any box with a border or a
// fill of its own) on the inner left, right or bottom edge of its panel; a
// button in the browser's own look; a table that squeezes one text column to
// a word a line while another keeps a long line, or to three lines beside a
// wide field or select; a field at the browser's
// width in a wide form, a button stretched across its row, a separator alone
// on a line.
(function () {
  var out = [];
  var c = document.querySelector('main.content');
  if (!c) return out;
  var styles = new Map();
  function st(e) { var s = styles.get(e); if (!s) { s = getComputedStyle(e); styles.set(e, s); } return s; }
  function say(t) { return t.replace(/\s+/g, ' ').trim().slice(0, 40); }
  function what(e) { return e.tagName.toLowerCase() + (typeof e.className === 'string' && e.className.trim() ? '.' + e.className.trim().split(/\s+/)[0] : ''); }
  var seenAt = new Map();
  function seen(e) {   // drawn and not see-through
    if (!e || e === document.body) return true;
    if (seenAt.has(e)) return seenAt.get(e);
    var s = st(e);
    var v = s.visibility === 'visible' && s.display !== 'none' && parseFloat(s.opacity) > 0 && seen(e.parentElement);
    seenAt.set(e, v);
    return v;
  }
  var far = 1e9;
  function inner(e) {
    var r = e.getBoundingClientRect(), s = st(e);
    var l = r.left + parseFloat(s.borderLeftWidth), t = r.top + parseFloat(s.borderTopWidth);
    return {l: l, t: t, r: r.right - parseFloat(s.borderRightWidth), b: r.bottom - parseFloat(s.borderBottomWidth)};
  }
  // Where the children of `p` can show: inside every box around them that
  // clips (cut: hidden or clip) or scrolls (roll: auto or scroll) sideways,
  // and between the top and bottom of every box that clips or scrolls upright.
  var areas = new Map();
  function area(p) {
    if (!p || p === c || !c.contains(p))
      return {cut: {l: -far, r: far}, roll: {l: -far, r: far}, up: {t: -far, b: far}, scroller: null, more: {Left: false, Right: false}};
    if (areas.has(p)) return areas.get(p);
    var a = area(p.parentElement), s = st(p);
    a = {cut: a.cut, roll: a.roll, up: a.up, scroller: a.scroller, more: {Left: a.more.Left, Right: a.more.Right}};
    if (s.overflowY !== 'visible') {
      var v = inner(p);
      a.up = {t: Math.max(a.up.t, v.t), b: Math.min(a.up.b, v.b)};
    }
    if (s.overflowX !== 'visible') {
      var i = inner(p), scrolls = s.overflowX === 'auto' || s.overflowX === 'scroll';
      // Text cut with an ellipsis ends at the "…", inside the box's padding.
      if (s.textOverflow === 'ellipsis') i = {l: i.l + parseFloat(s.paddingLeft), r: i.r - parseFloat(s.paddingRight)};
      var k = scrolls ? 'roll' : 'cut';
      a[k] = {l: Math.max(a[k].l, i.l), r: Math.min(a[k].r, i.r)};
      // What a box scrolling sideways can bring into view no box around it
      // cuts off; a side with more to scroll to is not the content's edge.
      if (scrolls && p.scrollWidth > p.clientWidth) {
        a.scroller = p; a.cut = {l: -far, r: far};
        if (p.scrollLeft > 0) a.more.Left = true;
        if (p.scrollWidth > p.scrollLeft + p.clientWidth) a.more.Right = true;
      }
    }
    areas.set(p, a);
    return a;
  }
  // A box that scrolls sideways shows its scroll bar, and no box around it hides the bar.
  function barInSight(e) {
    var s = st(e);
    if (s.overflowX !== 'auto' && s.overflowX !== 'scroll') return false;
    var thick = e.offsetHeight - e.clientHeight - parseFloat(s.borderTopWidth) - parseFloat(s.borderBottomWidth);
    if (thick <= 0) return false;
    var bottom = inner(e).b;
    for (var p = e.parentElement; p && p !== c && c.contains(p); p = p.parentElement) {
      if (st(p).overflowY === 'visible') continue;
      var i = inner(p);
      if (bottom > i.b + 1 || bottom - thick < i.t - 1) return false;
    }
    return true;
  }
  function bordered(e, side) {
    var s = st(e);
    return s['border' + side + 'Style'] !== 'none' && parseFloat(s['border' + side + 'Width']) >= 1 &&
           !/rgba\([^)]*,\s*0\)$|transparent/.test(s['border' + side + 'Color']);
  }
  var clear = /rgba\([^)]*,\s*0\)$|transparent/;
  function ground(e) {   // the colour painted behind e
    for (var p = e.parentElement; p; p = p.parentElement) {
      var b = st(p).backgroundColor;
      if (!clear.test(b)) return b;
    }
    return '';
  }
  function filled(e) { var b = st(e).backgroundColor; return !clear.test(b) && b !== ground(e); }
  // The box whose inner edge on `side` bounds what is drawn in `e`: a panel or
  // a card, or any box drawn with a border on that side or a fill of its own.
  function edgeBox(e, side) {
    for (; e && e !== c; e = e.parentElement)
      if (e.matches('.panel, .card') || bordered(e, side) || (filled(e) && st(e).display !== 'inline')) return e;
    return null;
  }
  // Every visible piece of text in the content, a rectangle a line, and every field.
  var pieces = [];
  var skip = 'script, style, template, noscript, select, option, textarea';
  var walk = document.createTreeWalker(c, NodeFilter.SHOW_TEXT);
  for (var n = walk.nextNode(); n; n = walk.nextNode()) {
    var pe = n.parentElement;
    if (!n.textContent.trim() || !pe || pe.closest(skip) || !seen(pe)) continue;
    var range = document.createRange(); range.selectNodeContents(n);
    Array.from(range.getClientRects()).forEach(function (b) {
      if (b.width > 0 && b.height > 0) pieces.push({el: pe, node: n, b: b, text: n.textContent});
    });
  }
  c.querySelectorAll('input:not([type=hidden]), select, textarea').forEach(function (f) {
    var b = f.getBoundingClientRect();
    if (b.width > 0 && b.height > 0 && seen(f))
      pieces.push({el: f.parentElement, node: f, b: b, text: f.placeholder || f.value || f.name || 'a field'});
  });
  function fault(t) { if (out.indexOf(t) < 0) out.push(t); }

  // On the border: measured inside whatever cuts the piece off, unless it was
  // scrolled out of sight on that side or the box it scrolls in has more there.
  pieces.forEach(function (p) {
    var a = area(p.el), b = p.b;
    var l = Math.max(b.left, a.cut.l), r = Math.min(b.right, a.cut.r);
    if (r - l < 1) return;
    [['Left', b.left < a.roll.l - 0.5], ['Right', b.right > a.roll.r + 0.5]].forEach(function (sd) {
      if (sd[1] || a.more[sd[0]]) return;
      var box = edgeBox(p.el, sd[0]);
      if (!box) return;
      var i = inner(box), gap = sd[0] === 'Left' ? l - i.l : i.r - r;
      if (gap < 3)
        fault('"' + say(p.text) + '" on the ' + sd[0].toLowerCase() + ' edge of ' + what(box) + ' (' + Math.round(gap * 10) / 10 + ' px)');
    });
  });

  // Over each other: what shows of each piece, every pair that meets on a line.
  // Some parts cover what lies under them on purpose: a menu that drops from an
  // opened summary, whatever floats fixed in the window (the note about a
  // page's age, a message, the Local watch's bars), however the content under
  // them scrolls, and the heads that stick to the top of a list scrolled under
  // them (its tool bar, column headings and band heads). Their texts are
  // measured against their own part's only: the heads stuck on one line of one
  // box as one part, where the last drawn covers a head it was pushed onto.
  function dropped(e) {
    var d = e.closest('details[open]');
    for (; d && e !== d; e = e.parentElement)
      if (/absolute|fixed/.test(st(e).position)) return true;
    return false;
  }
  var stuck = new Map(), stuckLines = [];
  c.querySelectorAll('*').forEach(function (e) {
    var s = st(e), top = parseFloat(s.top);
    if (s.position !== 'sticky' || isNaN(top) || !e.getClientRects().length) return;
    for (var box = e.parentElement; box && box !== document.body && !/auto|scroll/.test(st(box).overflowY); box = box.parentElement) {}
    if (!box || box === document.body || box.scrollTop <= 0) return;
    var r = e.getBoundingClientRect(), edge = box.getBoundingClientRect().top + parseFloat(st(box).borderTopWidth);
    if (Math.abs(r.top - edge - top) >= 1) return;   // in its place among the rows
    var line = stuckLines.find(function (k) { return k.box === box && k.top === top; });
    if (!line) { line = {box: box, top: top, heads: []}; stuckLines.push(line); }
    line.heads.push({e: e, r: r});
    stuck.set(e, line);
  });
  function covered(e, line) {   // a later head on its line drawn over it
    var r = e.getBoundingClientRect();
    return line.heads.some(function (h) {
      return h.e !== e && !h.e.contains(e) && !e.contains(h.e) && (e.compareDocumentPosition(h.e) & Node.DOCUMENT_POSITION_FOLLOWING) &&
             Math.min(h.r.right, r.right) - Math.max(h.r.left, r.left) > 1;
    });
  }
  function layer(e) {
    var floating = null, head = null;
    for (var p = e; p && p !== document.body; p = p.parentElement) {
      if (st(p).position === 'fixed') floating = p;
      if (!head && stuck.has(p)) head = p;
    }
    if (floating) return floating;
    if (head) return covered(head, stuck.get(head)) ? null : stuck.get(head);
    return dropped(e) ? 'menu' : 'page';
  }
  var shown = pieces.map(function (p) {
    var a = area(p.el), l = Math.max(p.b.left, a.cut.l, a.roll.l), r = Math.min(p.b.right, a.cut.r, a.roll.r);
    return {p: p, l: l, r: r, t: Math.max(p.b.top, a.up.t), b: Math.min(p.b.bottom, a.up.b), layer: layer(p.el)};
  }).filter(function (q) { return q.layer && q.r - q.l > 0 && q.b - q.t > 0; });
  shown.sort(function (x, y) { return x.t - y.t; });
  for (var i = 0; i < shown.length; ++i)
    for (var j = i + 1; j < shown.length && shown[j].t < shown[i].b - 2; ++j) {
      var x = shown[i], y = shown[j];
      if (x.p.node === y.p.node || x.layer !== y.layer) continue;
      var w = Math.min(x.r, y.r) - Math.max(x.l, y.l), h = Math.min(x.b, y.b) - Math.max(x.t, y.t);
      if (w > 2 && h > 2) fault('"' + say(x.p.text) + '" over "' + say(y.p.text) + '"');
    }

  // One line: every line box of the label's text shares one line, unless the
  // control is built of lines on purpose (a break, stacked blocks, a grid or a column).
  function builtOfLines(e) {
    if (e.querySelector('br')) return true;
    return [e].concat(Array.from(e.querySelectorAll('*'))).some(function (d) {
      var s = st(d), up = d === e ? null : st(d.parentElement);
      if (/grid/.test(s.display) || (/flex/.test(s.display) && /column/.test(s.flexDirection))) return true;
      return up && /^(block|list-item|table)$/.test(s.display) && /^(block|inline-block|list-item|table-cell)$/.test(up.display);
    });
  }
  document.querySelectorAll('header.topbar, main.content').forEach(function (root) {
    root.querySelectorAll('button, .btn, .tab, .sectabs a, nav.tabs a, .seg > *, .chip, kbd, th, #fac label, #fac button').forEach(function (e) {
      if (!seen(e) || !e.getClientRects().length || builtOfLines(e)) return;
      var lines = [];
      var walk = document.createTreeWalker(e, NodeFilter.SHOW_TEXT);
      for (var n = walk.nextNode(); n; n = walk.nextNode()) {
        if (!n.textContent.trim()) continue;
        var range = document.createRange(); range.selectNodeContents(n);
        Array.from(range.getClientRects()).forEach(function (b) { if (b.width > 0 && b.height > 0) lines.push(b); });
      }
      if (lines.some(function (b) { return b.top >= lines[0].bottom - 1 || b.bottom <= lines[0].top + 1; }))
        fault(what(e) + ' "' + say(e.textContent) + '" on two lines');
    });
  });

  // Cut sideways: by a box that clips it, or one that scrolls with its bar out
  // of sight, or by the window itself.
  var parts = Array.from(c.querySelectorAll('th, .chip, button, .btn'));
  c.querySelectorAll('tbody').forEach(function (body) {
    Array.from(body.rows).slice(0, 4).forEach(function (r) { parts = parts.concat(Array.from(r.cells)); });
  });
  parts.forEach(function (e) {
    if (!seen(e) || !e.getClientRects().length) return;
    var b = e.getBoundingClientRect();
    if (b.width <= 0 || b.height <= 0) return;
    var a = area(e.parentElement);
    var scrolled = a.scroller && barInSight(a.scroller);
    // A bar more than a window's height under the part brings it into view
    // only once it is scrolled out of sight itself.
    var under = scrolled ? inner(a.scroller).b - b.bottom : 0;
    if (under > document.documentElement.clientHeight) scrolled = false;
    var outside = function (k) { return b.left < k.l - 1 || b.right > k.r + 1; };
    if (outside(a.cut) || (!scrolled && outside(a.roll)))
      fault(what(e) + ' "' + say(e.textContent) + '" cut by its box' +
            (under > document.documentElement.clientHeight ? ', its scroll bar ' + Math.round(under) + ' px under it' : ''));
    else if (!scrolled && (b.left < -1 || b.right > document.documentElement.clientWidth + 1))
      fault(what(e) + ' "' + say(e.textContent) + '" past the window');
  });
  c.querySelectorAll('.scroll').forEach(function (e) {
    if (e.scrollWidth > e.clientWidth + 1 && !barInSight(e))
      fault('scrolls sideways with no scroll bar in sight: ' + e.scrollWidth + ' in ' + e.clientWidth);
  });
  // A box that scrolls sideways brings its far end into its own view only:
  // where a box around it clips that view, no scrolling reaches what lies there.
  c.querySelectorAll('*').forEach(function (e) {
    var s = st(e);
    if ((s.overflowX !== 'auto' && s.overflowX !== 'scroll') || e.scrollWidth <= e.clientWidth + 1 || !seen(e)) return;
    var a = area(e.parentElement), i = inner(e);
    if (i.l < a.cut.l - 1 || i.r > a.cut.r + 1)
      fault(what(e) + ' scrolls sideways inside a box that cuts it: ' + Math.round(i.r - i.l) + ' px in ' + Math.round(a.cut.r - a.cut.l));
  });
  // Where e's box can show: between the sides and the bottom of every box
  // around it that clips or scrolls. Inside a box that scrolls with more
  // beyond a side, what lies at that side only passes the panel's edge as
  // the list rolls by.
  function view(e) {
    var v = {l: -1e9, r: 1e9, b: 1e9, rolls: {left: false, right: false, bottom: false}};
    for (var p = e.parentElement; p && p !== c; p = p.parentElement) {
      var s = st(p), i = null;
      if (s.overflowX !== 'visible') { i = inner(p); v.l = Math.max(v.l, i.l); v.r = Math.min(v.r, i.r); }
      if (s.overflowY !== 'visible') { i = i || inner(p); v.b = Math.min(v.b, i.b); }
      if (/auto|scroll/.test(s.overflowY) && p.scrollHeight > p.scrollTop + p.clientHeight + 1) v.rolls.bottom = true;
      if (/auto|scroll/.test(s.overflowX)) {
        if (p.scrollLeft > 0) v.rolls.left = true;
        if (p.scrollWidth > p.scrollLeft + p.clientWidth + 1) v.rolls.right = true;
      }
    }
    return v;
  }
  var table = 'table, thead, tbody, tfoot, tr, td, th, caption, colgroup, col';
  c.querySelectorAll('.panel *').forEach(function (e) {
    if (e.matches(table) || (e.closest('svg') && e.tagName.toLowerCase() !== 'svg') || !seen(e)) return;
    var panel = e.parentElement.closest('.panel');
    if (!panel || !c.contains(panel)) return;
    var r = e.getBoundingClientRect();
    if (r.width < 1 || r.height < 1 || !e.getClientRects().length) return;
    var fill = filled(e), p = inner(panel), v = view(e);
    // A strip across the whole panel (a bar, a rule) is the panel's own part, not a box laid in it.
    if (!bordered(e, 'Left') && !bordered(e, 'Right') && r.left <= p.l + 1 && r.right >= p.r - 1) return;
    [['left', 'Left', r.left - p.l, r.left >= v.l - 0.5],
     ['right', 'Right', p.r - r.right, r.right <= v.r + 0.5],
     ['bottom', 'Bottom', p.b - r.bottom, r.bottom <= v.b + 0.5]].forEach(function (sd) {
      if (!sd[3] || v.rolls[sd[0]] || sd[2] >= 3 || !(fill || bordered(e, sd[1]))) return;
      fault(what(e) + ' "' + say(e.textContent || e.value || e.placeholder || '') + '" on the ' + sd[0] + ' edge of its panel (' +
            Math.round(sd[2] * 10) / 10 + ' px)');
    });
  });
  // The sheet gives every button its font; one without it is drawn as the browser's own.
  document.querySelectorAll('header.topbar, main.content').forEach(function (root) {
    root.querySelectorAll('button, input[type=submit], input[type=button], input[type=reset]').forEach(function (b) {
      if (!seen(b) || !b.getClientRects().length) return;
      if (st(b).fontFamily !== st(b.parentElement).fontFamily)
        fault('button "' + say(b.textContent || b.value) + '" in the browser\'s own look');
    });
  });
  // The lines of a cell's text, and the longest of them from its first letter to its last.
  function lines(cell) {
    var range = document.createRange(); range.selectNodeContents(cell);
    var rows = [];
    Array.from(range.getClientRects()).forEach(function (b) {
      if (b.width <= 0 || b.height <= 0) return;
      var row = rows.find(function (q) { return Math.abs(q.t - b.top) < b.height / 2; });
      if (row) { row.l = Math.min(row.l, b.left); row.r = Math.max(row.r, b.right); }
      else rows.push({t: b.top, l: b.left, r: b.right});
    });
    return {n: rows.length, w: Math.max.apply(null, [0].concat(rows.map(function (q) { return q.r - q.l; })))};
  }
  // Text columns share a table's room: none goes a word a line while another
  // keeps one long line, nor onto three lines beside a wide field or select
  // (a closed select shortens its choice, and shows it whole in its list).
  c.querySelectorAll('table').forEach(function (t) {
    if (!seen(t) || !t.getClientRects().length) return;
    var squeezed = null, long = null, broken = null, wide = null;
    Array.from(t.tBodies).forEach(function (body) {
      Array.from(body.rows).slice(0, 40).forEach(function (row) {
        Array.from(row.cells).forEach(function (cell) {
          cell.querySelectorAll('select, input:not([type=hidden]), textarea').forEach(function (f) {
            var w = f.getBoundingClientRect().width;
            if (w > 240 && !wide && seen(f)) wide = {field: f, w: w};
          });
          if (!cell.textContent.trim()) return;
          var l = lines(cell);
          if (l.n > 4 && !squeezed) squeezed = {cell: cell, n: l.n};
          if (l.n > 2 && !broken && !cell.querySelector('select, input:not([type=hidden]), textarea')) broken = {cell: cell, n: l.n};
          if (l.n === 1 && l.w > 240 && !long) long = {cell: cell, w: l.w};
        });
      });
    });
    if (squeezed && long)
      fault('"' + say(squeezed.cell.textContent) + '" on ' + squeezed.n + ' lines beside "' + say(long.cell.textContent) +
            '" on one line of ' + Math.round(long.w) + ' px');
    else if (broken && wide)
      fault('"' + say(broken.cell.textContent) + '" on ' + broken.n + ' lines beside a ' + wide.field.tagName.toLowerCase() +
            ' of ' + Math.round(wide.w) + ' px');
  });
  // A field left at the browser's width on a line of its own in a wide form:
  // its width follows its size (or a text area's columns), and neither a rule
  // nor the markup (a size or columns it names) gives it one of its own. A
  // field beside other controls on its line is a tool bar's, compact on purpose.
  function controlsBeside(f, form) {
    var b = f.getBoundingClientRect();
    return Array.from(form.querySelectorAll('input:not([type=hidden]), select, textarea, button, .btn')).some(function (o) {
      if (o === f || !seen(o) || !o.getClientRects().length) return false;
      var r = o.getBoundingClientRect();
      return Math.min(r.bottom, b.bottom) - Math.max(r.top, b.top) > 2;
    });
  }
  c.querySelectorAll('textarea, input:not([type]), input[type=text], input[type=search], input[type=email]').forEach(function (f) {
    if (!seen(f) || !f.getClientRects().length || f.hasAttribute(f.tagName === 'TEXTAREA' ? 'cols' : 'size')) return;
    var form = f.closest('form');
    if (!form || !form.getClientRects().length) return;
    var w = f.getBoundingClientRect().width, fw = form.getBoundingClientRect().width;
    if (w >= 300 || fw <= 700 || controlsBeside(f, form)) return;
    var attr = f.tagName === 'TEXTAREA' ? 'cols' : 'size', was = f.getAttribute(attr);
    f.setAttribute(attr, String(2 * (f.tagName === 'TEXTAREA' ? f.cols : f.size) + 10));
    var follows = Math.abs(f.getBoundingClientRect().width - w) > 1;
    if (was === null) f.removeAttribute(attr); else f.setAttribute(attr, was);
    if (follows)
      fault('field "' + say(f.name || f.placeholder || 'a field') + '" at the browser\'s width: ' + Math.round(w) +
            ' px in a form ' + Math.round(fw) + ' px wide');
  });
  // A button stretched across its row.
  c.querySelectorAll('.btn').forEach(function (b) {
    if (!seen(b) || !b.getClientRects().length) return;
    var w = b.getBoundingClientRect().width;
    if (w > 600) fault(what(b) + ' "' + say(b.textContent || b.value || '') + '" stretched to ' + Math.round(w) + ' px');
  });
  // A separator between entries alone on a line of a cell or paragraph: it
  // belongs at the end of the entry before it.
  var lone = /^[\u00B7,\/]+$/;
  c.querySelectorAll('td, th, p, li').forEach(function (e) {
    if (!/[\u00B7,\/]/.test(e.textContent) || !seen(e) || !e.getClientRects().length || lines(e).n < 2) return;
    var rows = [];
    var walk = document.createTreeWalker(e, NodeFilter.SHOW_TEXT);
    for (var n = walk.nextNode(); n; n = walk.nextNode()) {
      var pe = n.parentElement;
      if (!pe || pe.closest('td, th, p, li') !== e || pe.closest('script, style, template') || !seen(pe)) continue;
      var t = n.textContent;
      for (var k = 0; k < t.length && k < 4000; ++k) {
        if (/\s/.test(t[k])) continue;
        var range = document.createRange(); range.setStart(n, k); range.setEnd(n, k + 1);
        var b = Array.from(range.getClientRects()).find(function (q) { return q.width > 0 && q.height > 0; });
        if (!b) continue;
        var row = rows.find(function (q) { return Math.abs(q.t - b.top) < b.height / 2; });
        if (row) row.text += t[k];
        else rows.push({t: b.top, text: t[k]});
      }
    }
    rows.forEach(function (q) {
      if (lone.test(q.text)) fault('"' + q.text + '" alone on a line of "' + say(e.textContent) + '"');
    });
  });
  return out;
})
