#include "tests/support/layout_check.hpp"

#include "app/shell/players_online.hpp"
#include "core/storage/seal.hpp"
#include "tests/support/fake_page_clock.hpp"
#include "tests/support/shell_content_page.hpp"

#include <boost/json.hpp>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace vantrel::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Per page: what is wider than its box, which texts overlap, which run together.
constexpr std::string_view kLayoutFaults = R"JS((function (regions) {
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
}))JS";

// What narrow windows must not lose, per page: the top bar holds every tab of
// its section in its strip, its title whole and its players count; the parts
// the sheet restacks as the window narrows are still drawn; Home's attention
// list sits under the pilots wherever the two share a column; a date or time in a When column
// stays on one line.
constexpr std::string_view kNarrowWindowFaults = R"JS((function () {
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
}))JS";

// A reading's number read whole: its digits, group marks, decimal point and
// suffix on one line, however narrow the reading's box.
constexpr std::string_view kReadingFaults = R"JS((function () {
  var out = [];
  var number = /[-\u2212]?\d(?:[\d,.]*\d)?[%KMBT]?/g;
  document.querySelectorAll('main.content .kpi').forEach(function (k) {
    var title = (k.querySelector('h3') || k).textContent.trim().slice(0, 30);
    var walk = document.createTreeWalker(k, NodeFilter.SHOW_TEXT);
    for (var n = walk.nextNode(); n; n = walk.nextNode()) {
      var t = n.textContent, m;
      number.lastIndex = 0;
      while ((m = number.exec(t))) {
        var r = document.createRange(); r.setStart(n, m.index); r.setEnd(n, m.index + m[0].length);
        var lines = Array.from(r.getClientRects()).filter(function (b) { return b.width > 0 && b.height > 0; });
        if (lines.some(function (b) { return b.top >= lines[0].bottom - 1; }))
          out.push('reading "' + title + '": ' + m[0] + ' broken over lines');
      }
    }
  });
  return out;
}))JS";

// A chart's key says which line is which only when each mark shows: wide
// enough to see, painted in a colour other than what lies behind it, and the
// colour its series is drawn in.
constexpr std::string_view kKeyMarkFaults = R"JS((function () {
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
}))JS";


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
constexpr std::string_view kBoxFaults = R"JS((function () {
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
}))JS";


// What a player can't reach or read whole: a button, field, select or link
// past the edge of a box that hides what overflows it (no wheel or bar scrolls
// such a box, whatever a script can do); a segment whose buttons are not on
// one row; an opened details whose content starts above its summary's foot
// (a menu dropping from the summary floats aside and is not its content); a
// field whose placeholder is wider than the field.
constexpr std::string_view kReachFaults = R"JS((function () {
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
}))JS";


// A current item out of sight as the page opens: the chosen link (`on`, or
// `aria-current`), or the selected or current row of a list, outside the view
// of the box that scrolls it on its own (the content area and the window
// scroll the whole screen to it, and don't count). Nothing else in view may
// tell which one the page shows.
constexpr std::string_view kCurrentItemFaults = R"JS((function () {
  var out = [];
  function say(t) { return t.replace(/\s+/g, ' ').trim().slice(0, 40); }
  function what(e) { return e.tagName.toLowerCase() + (typeof e.className === 'string' && e.className.trim() ? '.' + e.className.trim().split(/\s+/).join('.') : ''); }
  document.querySelectorAll('a.on, [aria-current]:not([aria-current=false]), tr.sel, tr.current').forEach(function (e) {
    if (!e.getClientRects().length || e.closest('[hidden]')) return;
    var box = null;
    for (var p = e.parentElement; p && p !== document.body && !p.matches('main.content'); p = p.parentElement)
      if (p.scrollHeight > p.clientHeight + 1 && /auto|scroll/.test(getComputedStyle(p).overflowY)) { box = p; break; }
    if (!box) return;
    var r = e.getBoundingClientRect(), top = box.getBoundingClientRect().top + box.clientTop, bottom = top + box.clientHeight;
    var inside = r.height > box.clientHeight ? r.top < bottom - 1 && r.bottom > top + 1 : r.top >= top - 1 && r.bottom <= bottom + 1;
    if (!inside)
      out.push('current "' + say(e.textContent) + '" at ' + Math.round(r.top) + '-' + Math.round(r.bottom) + ' px, out of view of ' +
               what(box) + ' (' + Math.round(top) + '-' + Math.round(bottom) + ')');
  });
  return out;
}))JS";

// A stacked chart's day above its capped scale is read by the total written
// on its cut column: that total whole on one line, between the plot's sides
// (at the first and last columns too), above the time axis and below the
// chart's top edge (off the legend over the chart), and at least 2 px clear
// of every other text of its panel, the other cut day's total included.
constexpr std::string_view kChartTotalFaults = R"JS((function () {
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
}))JS";

// The scroll bars the sheet draws: 10 px wide, or as tall for a bar along a
// box's foot, in every box that scrolls on its own and in the window's.
constexpr std::string_view kScrollBarFaults = R"JS((function () {
  var out = [];
  function fault(t) { if (out.indexOf(t) < 0) out.push(t); }
  function say(t) { return t.replace(/\s+/g, ' ').trim().slice(0, 40); }
  function what(e) { return e.tagName.toLowerCase() + (typeof e.className === 'string' && e.className.trim() ? '.' + e.className.trim().split(/\s+/)[0] : ''); }
  var root = document.documentElement, wide = 10;
  var upright = innerWidth - root.clientWidth, sideways = innerHeight - root.clientHeight;
  if (upright > wide) fault('the window\'s scroll bar is ' + upright + ' px wide');
  if (sideways > wide) fault('the window\'s sideways scroll bar is ' + sideways + ' px high');
  document.querySelectorAll('body *').forEach(function (e) {
    var s = getComputedStyle(e);
    if (!/auto|scroll/.test(s.overflowX + s.overflowY) || !e.getClientRects().length) return;
    var bar = e.offsetWidth - e.clientWidth - parseFloat(s.borderLeftWidth) - parseFloat(s.borderRightWidth);
    var foot = e.offsetHeight - e.clientHeight - parseFloat(s.borderTopWidth) - parseFloat(s.borderBottomWidth);
    var name = what(e) + ((e.querySelector('h2, h3, h4') || {}).textContent ? ' "' + say(e.querySelector('h2, h3, h4').textContent) + '"' : '');
    if (bar > wide + 0.5) fault('scroll bar of ' + name + ' is ' + Math.round(bar) + ' px wide');
    if (foot > wide + 0.5) fault('sideways scroll bar of ' + name + ' is ' + Math.round(foot) + ' px high');
  });
  return out;
}))JS";

// A label kept to its control: no line of a button's, pill's or chip's text
// drawn past the control's own border box (wrapped under it, say), where no
// box between the two clips it.
constexpr std::string_view kLabelFaults = R"JS((function () {
  var out = [];
  var c = document.querySelector('main.content');
  if (!c) return out;
  function fault(t) { if (out.indexOf(t) < 0) out.push(t); }
  function say(t) { return t.replace(/\s+/g, ' ').trim().slice(0, 40); }
  function what(e) { return e.tagName.toLowerCase() + (typeof e.className === 'string' && e.className.trim() ? '.' + e.className.trim().split(/\s+/)[0] : ''); }
  function seen(e) {
    for (; e && e !== document.body; e = e.parentElement) {
      var s = getComputedStyle(e);
      if (s.visibility !== 'visible' || s.display === 'none' || !(parseFloat(s.opacity) > 0)) return false;
    }
    return true;
  }
  c.querySelectorAll('button, .btn, .pill, .chip').forEach(function (e) {
    if (!seen(e) || !e.getClientRects().length) return;
    var box = e.getBoundingClientRect();
    if (box.width <= 0 || box.height <= 0) return;
    var walk = document.createTreeWalker(e, NodeFilter.SHOW_TEXT);
    for (var n = walk.nextNode(); n; n = walk.nextNode()) {
      if (!n.textContent.trim() || n.parentElement.closest('svg') || !seen(n.parentElement)) continue;
      // What a box between the text and the control clips (the control's own overflow too) is cut, not spilt.
      var clip = {l: -1e9, t: -1e9, r: 1e9, b: 1e9};
      for (var p = n.parentElement; p; p = p.parentElement) {
        var s = getComputedStyle(p), r = p.getBoundingClientRect();
        if (s.overflowX !== 'visible') { clip.l = Math.max(clip.l, r.left); clip.r = Math.min(clip.r, r.right); }
        if (s.overflowY !== 'visible') { clip.t = Math.max(clip.t, r.top); clip.b = Math.min(clip.b, r.bottom); }
        if (p === e) break;
      }
      var range = document.createRange(); range.selectNodeContents(n);
      var spilt = Array.from(range.getClientRects()).some(function (q) {
        var l = Math.max(q.left, clip.l), r = Math.min(q.right, clip.r), t = Math.max(q.top, clip.t), b = Math.min(q.bottom, clip.b);
        if (r - l < 1 || b - t < 1) return false;
        return l < box.left - 1 || r > box.right + 1 || t < box.top - 1 || b > box.bottom + 1;
      });
      if (spilt) { fault(what(e) + ' "' + say(e.textContent) + '": its label spills past its box'); return; }
    }
  });
  return out;
}))JS";

// A count or short number read whole: a text that is only a number, a count
// ("1 / 1", "12 of 40") or an amount ("3.4M", "+12%") drawn on one line.
// Prose that holds a number is not one; nor is a text built of lines (a
// break or boxes stacked in it).
constexpr std::string_view kShortNumberFaults = R"JS((function () {
  var out = [];
  var c = document.querySelector('main.content');
  if (!c) return out;
  function fault(t) { if (out.indexOf(t) < 0) out.push(t); }
  var amount = '[-\u2212+\u00D7x]?\\d[\\d.,:\u202F\u00A0]*\\s?(?:%|[KMBTkmb]\\b)?';
  var short = new RegExp('^' + amount + '(?:\\s*(?:/|\u00B7|of|\u00D7|x|\u2013|-)\\s*' + amount + ')?$');
  var skip = 'script, style, template, noscript, select, option, textarea, svg';
  function seen(e) {
    for (; e && e !== document.body; e = e.parentElement) {
      var s = getComputedStyle(e);
      if (s.visibility !== 'visible' || s.display === 'none' || !(parseFloat(s.opacity) > 0)) return false;
    }
    return true;
  }
  function number(t) { t = t.replace(/\s+/g, ' ').trim(); return t.length <= 16 && /\d/.test(t) && short.test(t) ? t : ''; }
  function broken(nodes) {
    var lines = [];
    nodes.forEach(function (n) {
      var range = document.createRange(); range.selectNodeContents(n);
      Array.from(range.getClientRects()).forEach(function (b) { if (b.width > 0 && b.height > 0) lines.push(b); });
    });
    return lines.some(function (b) { return b.top >= lines[0].bottom - 1 || b.bottom <= lines[0].top + 1; });
  }
  function texts(e) {
    var nodes = [], walk = document.createTreeWalker(e, NodeFilter.SHOW_TEXT);
    for (var n = walk.nextNode(); n; n = walk.nextNode()) if (n.textContent.trim()) nodes.push(n);
    return nodes;
  }
  // A number in a text of its own, and one whose parts are in boxes of their
  // own ("<b>1</b> / 1"), read as the box that holds them all.
  var boxes = new Set();
  var walk = document.createTreeWalker(c, NodeFilter.SHOW_TEXT);
  for (var n = walk.nextNode(); n; n = walk.nextNode()) {
    var t = n.textContent.trim(), pe = n.parentElement;
    if (!t || t.length > 16 || !/\d/.test(t) || !pe || pe.closest(skip) || !seen(pe)) continue;
    if (number(t) && broken([n])) fault('"' + number(t) + '" broken over two lines');
    for (var p = pe; p && p !== c && p.textContent.trim().length <= 16; p = p.parentElement) boxes.add(p);
  }
  boxes.forEach(function (e) {
    var t = number(e.textContent);
    if (!t || !e.childElementCount) return;
    var stacked = Array.from(e.querySelectorAll('*')).some(function (d) {
      return d.tagName === 'BR' || !/^inline/.test(getComputedStyle(d).display);
    });
    if (!stacked && broken(texts(e))) fault('"' + t + '" broken over two lines');
  });
  return out;
}))JS";

// A table's first cell whose text starts left of its column's heading (a
// rule meant for a row's last cell taking the 16 px a panel's first cell
// has, from a cell that is both).
constexpr std::string_view kHeadingLineFaults = R"JS((function () {
  var out = [];
  var c = document.querySelector('main.content');
  if (!c) return out;
  function fault(t) { if (out.indexOf(t) < 0) out.push(t); }
  function say(t) { return t.replace(/\s+/g, ' ').trim().slice(0, 40); }
  function shown(e) {
    for (var p = e; p && p !== document.body; p = p.parentElement) {
      var s = getComputedStyle(p);
      if (s.visibility !== 'visible' || s.display === 'none' || !(parseFloat(s.opacity) > 0)) return false;
    }
    return e.getClientRects().length > 0;
  }
  function textLeft(cell) {
    var r = cell.getBoundingClientRect(), s = getComputedStyle(cell);
    return r.left + parseFloat(s.borderLeftWidth) + parseFloat(s.paddingLeft);
  }
  function leftAligned(cell) { return /^(left|start)$/.test(getComputedStyle(cell).textAlign); }
  c.querySelectorAll('table').forEach(function (t) {
    if (!t.tHead || !t.tHead.rows.length || !shown(t)) return;
    var head = t.tHead.rows[0].cells[0];
    if (!head || !head.textContent.trim() || !shown(head) || !leftAligned(head)) return;
    var left = textLeft(head);
    Array.from(t.tBodies).forEach(function (body) {
      Array.from(body.rows).slice(0, 40).forEach(function (row) {
        var cell = row.cells[0];
        if (!cell || !cell.textContent.trim() || !shown(cell) || !leftAligned(cell)) return;
        var gap = left - textLeft(cell);
        if (gap > 1)
          fault('"' + say(cell.textContent) + '" starts ' + Math.round(gap) + ' px left of its heading "' +
                say(head.textContent) + '"');
      });
    });
  });
  return out;
}))JS";

// What nearly fits: a box in the content that scrolls sideways by a few
// pixels (2 to 39: its content all but fits, and a swipe over it cuts the
// first letters of every line), and a cell's short text (40 characters or
// fewer: a name) broken a word a line onto three lines or more, counting
// only the lines its cell shows.
constexpr std::string_view kNearFitFaults = R"JS((function () {
  var out = [];
  var c = document.querySelector('main.content');
  if (!c) return out;
  function fault(t) { if (out.indexOf(t) < 0) out.push(t); }
  function say(t) { return t.replace(/\s+/g, ' ').trim().slice(0, 40); }
  function what(e) { return e.tagName.toLowerCase() + (typeof e.className === 'string' && e.className.trim() ? '.' + e.className.trim().split(/\s+/).join('.') : ''); }
  function shown(e) {
    for (var p = e; p && p !== document.body; p = p.parentElement) {
      var s = getComputedStyle(p);
      if (s.visibility !== 'visible' || s.display === 'none' || !(parseFloat(s.opacity) > 0)) return false;
    }
    return e.getClientRects().length > 0;
  }
  c.querySelectorAll('*').forEach(function (e) {
    if (!/auto|scroll/.test(getComputedStyle(e).overflowX)) return;
    var more = e.scrollWidth - e.clientWidth;
    if (more < 2 || more >= 40 || !shown(e)) return;
    var panel = e.closest('.panel'), h = panel && panel.querySelector('h2, h3');
    fault(what(e) + (h ? ' in "' + say(h.textContent) + '"' : '') + ' scrolls sideways by ' + more + ' px: ' +
          e.scrollWidth + ' in ' + e.clientWidth);
  });
  // The lines of a cell's text that show: those starting above the foot of
  // the cell's own view where the cell hides what overflows it.
  function shownLines(cell) {
    var s = getComputedStyle(cell), foot = 1e9;
    if (s.overflowY !== 'visible') {
      foot = cell.getBoundingClientRect().bottom - parseFloat(s.borderBottomWidth);
      if (s.overflowY === 'clip' && /^content-box/.test(s.overflowClipMargin || '')) foot -= parseFloat(s.paddingBottom);
    }
    var range = document.createRange(); range.selectNodeContents(cell);
    var tops = [];
    Array.from(range.getClientRects()).forEach(function (b) {
      if (b.width <= 0 || b.height <= 0 || b.top >= foot - 1) return;
      if (!tops.some(function (t) { return Math.abs(t - b.top) < b.height / 2; })) tops.push(b.top);
    });
    return tops.length;
  }
  c.querySelectorAll('td, th').forEach(function (cell) {
    var text = cell.textContent.replace(/\s+/g, ' ').trim();
    if (!text || text.length > 40 || cell.querySelector('br, select, input:not([type=hidden]), textarea, svg') || !shown(cell))
      return;
    var n = shownLines(cell);
    if (n >= 3 && n >= text.split(' ').length)
      fault('"' + text + '" a word a line: ' + n + ' lines in a column of ' + Math.round(cell.clientWidth) + ' px');
  });
  return out;
}))JS";

// Each width at which a media rule of the page's style sheets changes a part
// of the page shown now, as the width just below the change: a rule for a
// width up to W changes between W and W + 1, one for a width from W between
// W - 1 and W. A rule counts when one of the rules inside it names an element
// of the page (what it says of a pseudo-element or a state such as :hover
// counts for its element); one whose selector can't be read counts too. Null
// when a sheet can't be read or has a media rule of another kind than a width's.
constexpr std::string_view kSheetBreaks = R"JS((function () {
  var out = new Set();
  var pseudo = /::?(?:before|after|placeholder|marker|selection|first-line|first-letter|backdrop|file-selector-button|-webkit-[\w-]+)|:(?:hover|focus-visible|focus-within|focus|active|visited|link)(?![\w-])/g;
  function names(rules) {
    return Array.from(rules).some(function (r) {
      if (r.selectorText === undefined) return r.cssRules ? names(r.cssRules) : true;
      try { return !!document.querySelector(r.selectorText.replace(pseudo, '') || '*'); } catch (e) { return true; }
    });
  }
  function walk(rules) {
    for (var r of Array.from(rules)) {
      if (r instanceof CSSMediaRule) {
        var text = r.media.mediaText, widths = Array.from(text.matchAll(/\((min|max)-width:\s*(\d+)px\)/g));
        if (text.replace(/\((min|max)-width:\s*\d+px\)/g, '').replace(/\b(and|screen|all|only)\b/g, '').trim()) return false;
        if (names(r.cssRules)) widths.forEach(function (w) { out.add(w[1] === 'max' ? +w[2] : +w[2] - 1); });
        if (!walk(r.cssRules)) return false;
      } else if (r.cssRules && !walk(r.cssRules)) return false;
    }
    return true;
  }
  try {
    for (var sheet of Array.from(document.styleSheets)) if (!walk(sheet.cssRules)) return null;
  } catch (e) { return null; }
  return Array.from(out);
})())JS";

}  // namespace

bool PageWindows::read(HeadlessBrowser& browser) {
    const auto found = browser.evaluate(std::string(kSheetBreaks));
    if (!found) return false;
    boost::system::error_code ec;
    const boost::json::value v = boost::json::parse(*found, ec);
    if (ec || !(v.is_null() || v.is_array())) return false;
    if (v.is_null()) every_ = true;
    else
        for (const auto& w : v.as_array())
            if (w.is_number()) breaks_.push_back(static_cast<int>(w.to_number<double>()));
    return true;
}

std::vector<WindowSize> PageWindows::windows() const {
    if (every_ || std::getenv("VANTREL_EVERY_WINDOW")) return layout_windows();
    const int widest = layout_widths().front(), narrowest = layout_widths().back();
    std::vector<int> widths = {widest, 1400, narrowest};
    for (int b : breaks_)
        for (int w : {b, b + 1})
            if (w >= narrowest && w <= widest) widths.push_back(w);
    std::ranges::sort(widths, std::greater<>());
    const auto [from, to] = std::ranges::unique(widths);
    widths.erase(from, to);
    std::vector<WindowSize> out;
    for (int w : widths) out.push_back({w});
    out.push_back(layout_windows().back());
    return out;
}

std::vector<int> PageWindows::widths() const {
    std::vector<int> out;
    for (const WindowSize w : windows())
        if (w.height == WindowSize{}.height) out.push_back(w.width);
    return out;
}

std::vector<WindowSize> windows_of(HeadlessBrowser& browser, const std::vector<LayoutStop>& stops) {
    PageWindows windows;
    for (const LayoutStop& s : stops) {
        const bool read = browser.navigate(s.url) &&
                          (s.prepare.empty() ||
                           browser.evaluate(fmt::format("(function () {{ {}; return true; }})()", s.prepare))) &&
                          windows.read(browser);
        if (!read) {
            ADD_FAILURE() << s.name << ": its windows not read: " << browser.error();
            return layout_windows();
        }
    }
    return windows.windows();
}

const std::vector<int>& layout_widths() {
    static const std::vector<int> widths = {1920, 1751, 1750, 1601, 1600, 1501, 1500, 1400, 1351, 1350, 1323, 1322,
                                            1301, 1300, 1251, 1250, 1201, 1200, 1181, 1180, 1151, 1150, 1101, 1100};
    return widths;
}

const std::vector<WindowSize>& layout_windows() {
    static const std::vector<WindowSize> windows = [] {
        std::vector<WindowSize> out;
        for (int width : layout_widths()) out.push_back({width});
        out.push_back({1366, 650});
        return out;
    }();
    return windows;
}

bool set_window_size(HeadlessBrowser& browser, WindowSize size) {
    return browser
        .call("Emulation.setDeviceMetricsOverride",
              {{"width", size.width}, {"height", size.height}, {"deviceScaleFactor", 1}, {"mobile", false}})
        .has_value();
}

bool set_window_width(HeadlessBrowser& browser, int width) { return set_window_size(browser, {width}); }

std::optional<std::string> layout_faults(HeadlessBrowser& browser, std::string_view regions) {
    (void)browser.evaluate("document.fonts.ready.then(function () { return true; })");
    return browser.evaluate(fmt::format("[].concat({}({}), {}(), {}(), {}(), {}(), {}(), {}(), {}(), {}(), {}(), {}(), {}()).slice(0, 12)",
                                        kLayoutFaults, boost::json::serialize(boost::json::value(std::string(regions))),
                                        kNarrowWindowFaults, kReadingFaults, kKeyMarkFaults, kBoxFaults, kReachFaults,
                                        kScrollBarFaults, kLabelFaults, kShortNumberFaults, kChartTotalFaults,
                                        kCurrentItemFaults, kHeadingLineFaults));
}

std::optional<std::string> near_fit_faults(HeadlessBrowser& browser) {
    (void)browser.evaluate("document.fonts.ready.then(function () { return true; })");
    return browser.evaluate(fmt::format("{}().slice(0, 12)", kNearFitFaults));
}

void show_players_online() {
    constexpr double kLongerThanAnyTest = 30 * 86'400;
    app::store_server_status(boost::json::object{{"players", 38'412}}, kLongerThanAnyTest);
}

namespace {

// "1400" for a window of the usual height, "1366x650" for another.
std::string window_name(WindowSize size) {
    return size.height == WindowSize{}.height ? std::to_string(size.width)
                                              : fmt::format("{}x{}", size.width, size.height);
}

}  // namespace

void expect_clean_layouts(HeadlessBrowser& browser, const std::vector<LayoutStop>& stops,
                          const std::vector<WindowSize>& windows) {
    // Each stop is drawn again in every window from the snapshot its first visit
    // left; on a slow machine the walk outlasts the snapshot's fresh minute.
    // Aged, a page would float its "updating" note over the content and reload
    // itself when the newer render is in, maybe while it is measured.
    const SteppingPageClock pages_age_by_their_own_work;
    show_players_online();
    const fs::path shots = fs::current_path() / "test-artifacts";   // the build folder under ctest
    const char* keep = std::getenv("VANTREL_KEEP_SHOTS");
    if (keep) fs::create_directories(shots);
    std::vector<std::string> shot_windows;
    for (std::string_view rest = keep ? keep : ""; !rest.empty();) {
        const auto comma = rest.find(',');
        if (comma != 0) shot_windows.emplace_back(rest.substr(0, comma));
        rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
    }
    for (WindowSize window : windows) {
        const std::string named = window_name(window);
        const bool keep_shots = keep && (shot_windows.empty() || std::ranges::find(shot_windows, named) != shot_windows.end());
        ASSERT_TRUE(set_window_size(browser, window)) << browser.error();
        for (const LayoutStop& s : stops) {
            ASSERT_TRUE(browser.navigate(s.url)) << s.name << ": " << browser.error();
            if (!s.prepare.empty())
                ASSERT_TRUE(browser.evaluate(fmt::format("(function () {{ {}; return true; }})()", s.prepare)))
                    << s.name << ": " << browser.error();
            const auto faults = layout_faults(browser, s.regions);
            ASSERT_TRUE(faults) << s.name << ": " << browser.error() << "\n"
                                << browser.evaluate("location.href + ' ' + document.body.innerHTML.slice(0, 300)")
                                       .value_or("");
            EXPECT_EQ(*faults, "[]") << s.name << " at " << named << " px";
            if (!keep_shots) continue;
            (void)browser.evaluate(fmt::format(
                "(function () {{ var e = document.querySelector('{}');"
                " if (e && e.getBoundingClientRect().top >= innerHeight) e.scrollIntoView(); return true; }})()",
                s.regions.substr(0, s.regions.find(','))));
            auto shot = browser.call("Page.captureScreenshot", {{"format", "png"}, {"captureBeyondViewport", true}}, 20s);
            if (shot)
                if (auto png = core::base64_decode(json_text_of(*shot, "data")))
                    std::ofstream(shots / fmt::format("layout-{}-{}.png", s.name, named), std::ios::binary) << *png;
        }
    }
}

void keep_window_shot(HeadlessBrowser& browser, std::string_view name) {
    if (!std::getenv("VANTREL_KEEP_SHOTS")) return;
    const std::filesystem::path shots = std::filesystem::current_path() / "test-artifacts";
    std::filesystem::create_directories(shots);
    if (auto shot = browser.call("Page.captureScreenshot", {{"format", "png"}}, 20s))
        if (auto png = core::base64_decode(json_text_of(*shot, "data")))
            std::ofstream(shots / fmt::format("{}.png", name), std::ios::binary) << *png;
}

// ---- A pressed button under its pointer ----
namespace {

// Finds the shown buttons (with i < 0: how many there are); with i >= 0 scrolls
// the i-th to the middle of its view and readies its press at its middle: what
// is there before it, what is there once the press has changed the button
// (read as the change happens), and whether the press sent its form (kept
// from leaving the page). Gives the point to press, in the window's pixels.
constexpr std::string_view kPressReady = R"JS((function (sel, i) {
  function say(t) { return t.replace(/\s+/g, ' ').trim().slice(0, 40); }
  function what(e) {
    if (!e) return 'nothing';
    var k = typeof e.className === 'string' && e.className.trim() ? '.' + e.className.trim().split(/\s+/)[0] : '';
    return e.tagName.toLowerCase() + k;
  }
  function shown(e) {
    for (var p = e; p && p !== document.body; p = p.parentElement) {
      var s = getComputedStyle(p);
      if (s.display === 'none' || s.visibility !== 'visible' || !(parseFloat(s.opacity) > 0)) return false;
    }
    return e.getClientRects().length > 0;
  }
  var all = Array.from(document.querySelectorAll(sel)).filter(shown);
  if (i < 0) return all.length;
  var b = all[i];
  b.scrollIntoView({block: 'center', inline: 'nearest'});
  var r = b.getBoundingClientRect(), x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
  var p = {button: b, was: Array.from(b.childNodes, function (n) { return n.cloneNode(true); }),
           name: say(b.textContent), x: x, y: y, under: '', after: null, sent: false};
  var hit = document.elementFromPoint(x, y);
  if (!hit || !b.contains(hit)) p.under = what(hit);
  p.watch = new MutationObserver(function () {
    if (p.after) return;
    var q = b.getBoundingClientRect(), h = document.elementFromPoint(x, y);
    p.after = {text: say(b.textContent), box: [q.left, q.right, q.top, q.bottom], on: !!h && b.contains(h),
               hit: what(h)};
  });
  p.watch.observe(b, {childList: true, characterData: true, subtree: true});
  p.stop = function (e) { e.preventDefault(); p.sent = true; };
  addEventListener('submit', p.stop, true);
  window.__pressed = p;
  return [x, y];
}))JS";

// What the readied press found, as a JSON array of texts; the button is put
// back as it was before the press (its label, not asking any more).
constexpr std::string_view kPressFaults = R"JS((function () {
  var p = window.__pressed, out = [];
  if (!p) return ['no press readied'];
  p.watch.disconnect();
  removeEventListener('submit', p.stop, true);
  delete window.__pressed;
  // The button as it was, unpressed, so the next is pressed on the page as it was laid out.
  p.button.replaceChildren.apply(p.button, p.was);
  delete p.button.dataset.sure;
  delete p.button.dataset.armed;
  var px = Math.round, at = px(p.x) + ',' + px(p.y);
  if (p.under) out.push('"' + p.name + '" under ' + p.under + ' where it is pressed, at ' + at);
  if (p.sent) out.push('"' + p.name + '" sent its form on its first press');
  if (!p.after) {
    if (!p.under) out.push('"' + p.name + '" did not ask to be pressed again');
    return out;
  }
  var b = p.after.box, inside = p.x >= b[0] && p.x <= b[1] && p.y >= b[2] && p.y <= b[3];
  if (!inside || !p.after.on)
    out.push('"' + p.after.text + '" moved from under the pointer that pressed "' + p.name + '" at ' + at +
             ': now at ' + px(b[0]) + '-' + px(b[1]) + ' \u00D7 ' + px(b[2]) + '-' + px(b[3]) +
             ', the point on ' + p.after.hit);
  return out;
})())JS";

}  // namespace

std::optional<std::string> pressed_button_faults(HeadlessBrowser& browser, std::string_view selector) {
    const std::string sel = boost::json::serialize(boost::json::value(std::string(selector)));
    // The page's answer read as JSON, or null when there is none or it doesn't read.
    const auto read = [](const std::optional<std::string>& text) {
        boost::system::error_code ec;
        boost::json::value v = text ? boost::json::parse(*text, ec) : boost::json::value();
        return ec ? boost::json::value() : v;
    };
    const boost::json::value count = read(browser.evaluate(fmt::format("{}({}, -1)", kPressReady, sel)));
    if (!count.is_int64()) return std::nullopt;
    boost::json::array out;
    for (std::int64_t i = 0; i < count.as_int64(); ++i) {
        const boost::json::value point = read(browser.evaluate(fmt::format("{}({}, {})", kPressReady, sel, i)));
        if (!point.is_array() || point.as_array().size() != 2) return std::nullopt;
        const double x = point.as_array()[0].to_number<double>(), y = point.as_array()[1].to_number<double>();
        for (const char* type : {"mousePressed", "mouseReleased"})
            if (!browser.call("Input.dispatchMouseEvent",
                              {{"type", type}, {"x", x}, {"y", y}, {"button", "left"}, {"clickCount", 1}}))
                return std::nullopt;
        const boost::json::value found = read(browser.evaluate(std::string(kPressFaults)));
        if (!found.is_array()) return std::nullopt;
        for (const auto& f : found.as_array()) out.push_back(f);
    }
    return boost::json::serialize(out);
}

}  // namespace vantrel::test
