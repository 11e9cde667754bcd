// Shared by the checks that read what the content shows: a text as it reads
// on one line, shortened; and whether an element is drawn and seen (it and
// every box around it visible, shown and not see-through).
function say(t) { return t.replace(/\s+/g, ' ').trim().slice(0, 40); }
function shown(e) {
  for (var p = e; p && p !== document.body; p = p.parentElement) {
    var s = getComputedStyle(p);
    if (s.visibility !== 'visible' || s.display === 'none' || !(parseFloat(s.opacity) > 0)) return false;
  }
  return e.getClientRects().length > 0;
}
