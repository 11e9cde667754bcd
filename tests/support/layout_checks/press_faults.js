// What the readied press found, as a JSON array of texts; the button is put
// back as it was before the press (its label, not asking any more).
(function () {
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
})
