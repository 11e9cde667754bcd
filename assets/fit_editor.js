// The fit editor's browser side. The server keeps no editor state: this script
// holds the current fit document, sends every change as one request to
// /fittings/edit (strictly one after another, each on the document the answer
// before it returned), puts the answers' HTML in as the server wrote it, keeps
// the undo list and drives the part list, the fits to open and the side panels.
(() => {
  const root = document.getElementById("fe");
  if (!root) return;
  const $ = (id) => document.getElementById(id);

  const kSources = ["ships", "saved", "popular", "mining"];
  const kUndoSteps = 100;
  const kReach = "Couldn't reach the app.";

  // Local storage may be off (a private window): then nothing is remembered.
  const kStoreKey = "vantrel.fit.";
  function recall(name) {
    try {
      return window.localStorage.getItem(kStoreKey + name);
    } catch (e) {
      return null;
    }
  }
  function remember(name, value) {
    try {
      window.localStorage.setItem(kStoreKey + name, value);
    } catch (e) {}
  }

  const tab = root.getAttribute("data-tab") || "";
  let doc = null;
  let eft = "";
  let pasted = "";
  const undo = [];
  const view = { kind: "high", group: 0, sel: 0, q: "", fits: 1, own: 0, use: 0 };
  const storedSrc = recall("src");
  const found = {
    src: kSources.includes(tab) ? tab : kSources.includes(storedSrc) ? storedSrc : "ships",
    q: "",
    hull: Number(root.getAttribute("data-hull")) || 0,
  };
  let side = tab === "sets" ? "sets" : "numbers";
  let line = Promise.resolve();
  let selected = null; // {rack, pos} of the slot whose type the part list follows
  let saverPicked = false;

  // ---- requests ----
  function answerOf(res) {
    if (!res.ok) throw new Error("status " + res.status);
    return res.json();
  }
  function postJson(path, body) {
    return fetch(path, {
      method: "POST",
      credentials: "same-origin",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify(body),
    }).then(answerOf);
  }
  function getJson(path, query) {
    return fetch(path + "?" + new URLSearchParams(query).toString(), { credentials: "same-origin" }).then(answerOf);
  }
  function paragraph(cls, text) {
    const p = document.createElement("p");
    p.className = cls;
    p.textContent = text;
    return p;
  }
  function html(el, value) {
    el.innerHTML = typeof value === "string" ? value : "";
  }
  const hull = () => (doc && Number(doc.ship)) || 0;
  const pilot = () => (doc && doc.pilot) || "all5";

  // ---- the message line ----
  function say(text, bad) {
    const m = $("feMsg");
    m.textContent = text || "";
    m.hidden = !text;
    m.classList.toggle("bad", Boolean(text) && Boolean(bad));
  }
  const showsBad = () => !$("feMsg").hidden && $("feMsg").classList.contains("bad");

  // ---- edits ----
  // Queues one edit. `extra` is the request's members, or a function that makes
  // them when the edit's turn comes (nothing: the edit is dropped). Resolves
  // true when the answer was applied.
  function send(extra, opts) {
    const run = () => {
      const members = typeof extra === "function" ? extra() : extra;
      return members ? edit(members, opts || {}) : false;
    };
    const turn = line.then(run, run);
    line = turn.catch(() => false);
    return turn;
  }
  async function edit(members, opts) {
    const before = doc;
    const body = Object.assign(before ? { doc: before } : {}, members);
    let answer;
    try {
      answer = await postJson("/fittings/edit", body);
    } catch (e) {
      say(kReach, true);
      return false;
    }
    if (!answer || typeof answer !== "object") {
      say(kReach, true);
      return false;
    }
    if (answer.ok !== true) {
      say(String(answer.message || ""), true);
      if (doc) setControls();
      return false;
    }
    if (before && Number(before.ship) && !opts.noUndo) {
      undo.push(before);
      if (undo.length > kUndoSteps) undo.shift();
    }
    doc = answer.doc;
    eft = typeof answer.eft === "string" ? answer.eft : "";
    say(answer.message || "", false);
    $("feTitle").textContent = answer.title || "";
    html($("feFly"), answer.fly);
    const racks = $("feRacks");
    const scroller = racks.closest(".body") || racks;
    const top = scroller.scrollTop;
    html(racks, answer.fit);
    scroller.scrollTop = top;
    html($("feStats"), answer.stats);
    setControls();
    markSelected();
    refreshSide(false);
    const hullBefore = (before && Number(before.ship)) || 0;
    if (hull() !== hullBefore) {
      selected = null;
      view.sel = 0;
      loadLists();
      loadParts();
      if (!opts.stay) found.hull = 0;
      if (found.src === "popular" && before) loadFound();
    } else if (found.src === "mining" && before && before.pilot !== doc.pilot) {
      loadFound();
    }
    return true;
  }
  const op = (o, opts) => send({ op: o }, opts);
  // A change the page makes itself: made on a copy of the document as it is
  // when the edit's turn comes, then evaluated as sent.
  function look(change, opts) {
    return send(() => {
      if (!doc) return null;
      const copy = JSON.parse(JSON.stringify(doc));
      copy.aim = copy.aim || {};
      copy.scene = copy.scene || {};
      change(copy);
      return { doc: copy, op: { do: "look" } };
    }, opts);
  }
  // Resolves once no edit is waiting or in flight.
  async function idle() {
    let seen;
    do {
      seen = line;
      await seen;
    } while (seen !== line);
  }

  // ---- controls from the document ----
  function setControls() {
    if (!doc) return;
    const focused = document.activeElement;
    const set = (el, value) => {
      if (el && el !== focused) el.value = value;
    };
    const aim = doc.aim || {};
    const scene = doc.scene || {};
    const onYou = scene.on_you || {};
    set($("feHull"), String(hull()));
    set($("fePilot"), pilot());
    set($("feName"), doc.name || "");
    set($("feBoosts"), scene.boosts || "");
    set($("feSpace"), scene.beacon == null ? "" : String(scene.beacon));
    set($("feIncoming"), scene.incoming || "");
    const against = $("feAgainst");
    const pastedOption = against.querySelector('option[value="eft"]');
    if (pastedOption) pastedOption.hidden = aim.kind !== "eft";
    set(against, aim.kind || "own");
    set($("feDist"), String(Math.round((Number(aim.distance) || 0) / 100) / 10));
    set($("feSig"), String(Number(aim.signature) || 0));
    set($("feSpeed"), String(Number(aim.speed) || 0));
    set($("feAcross"), String(Number(aim.across) || 0));
    let used = 0;
    root.querySelectorAll("[data-onyou]").forEach((input) => {
      const count = Number(onYou[input.getAttribute("data-onyou")]) || 0;
      used += count;
      set(input, String(count));
    });
    $("feOnYou").querySelector("summary").textContent = used > 0 ? "Used on you (" + used + ")" : "Used on you";
    $("feUndo").disabled = undo.length === 0;
    $("feSaveName").textContent = doc.name || $("feTitle").textContent;
    if (doc.pilot && doc.pilot !== "all5" && !saverPicked) set($("feSaver"), doc.pilot);
  }

  function markSelected() {
    $("feRacks").querySelectorAll(".sel").forEach((el) => el.classList.remove("sel"));
    if (!selected) return;
    $("feRacks").querySelectorAll("[data-rack][data-t]").forEach((el) => {
      if (Number(el.getAttribute("data-rack")) === selected.rack && Number(el.getAttribute("data-pos")) === selected.pos)
        el.classList.add("sel");
    });
  }

  function mark(buttons, on, attr) {
    buttons.forEach((b) => {
      const yes = on(b);
      b.classList.toggle("on", yes);
      b.setAttribute(attr, yes ? "true" : "false");
    });
  }

  // ---- the part list ----
  let partsRound = 0;
  function loadParts() {
    const round = ++partsRound;
    mark(root.querySelectorAll("#feKinds [data-kind]"), (b) => b.getAttribute("data-kind") === view.kind, "aria-pressed");
    const list = $("feList");
    if (view.own) list.replaceChildren(paragraph("muted small", "Reading your hangars…"));
    getJson("/fittings/parts", {
      ship: hull(),
      pilot: pilot(),
      kind: view.kind,
      group: view.group,
      sel: view.sel,
      q: view.q,
      fits: view.fits,
      own: view.own,
      use: view.use,
    }).then(
      (answer) => {
        if (round !== partsRound) return;
        html(list, answer.html);
        if (Array.isArray(answer.ids) && answer.ids.length) loadPartInfo(answer.ids, round);
      },
      () => {
        if (round === partsRound) list.replaceChildren(paragraph("bad", kReach));
      },
    );
  }
  function loadPartInfo(ids, round) {
    getJson("/fittings/parts/info", { ids: ids.join(",") }).then(
      (info) => {
        if (round !== partsRound || !info || typeof info !== "object") return;
        const list = $("feList");
        list.querySelectorAll("[data-price]").forEach((el) => {
          const one = info[el.getAttribute("data-price")];
          el.textContent = one && typeof one.price === "string" ? one.price : "";
        });
        list.querySelectorAll("[data-own]").forEach((el) => {
          const one = info[el.getAttribute("data-own")];
          const count = one ? Number(one.own) || 0 : 0;
          el.textContent = count !== 0 ? "you own " + count.toLocaleString() : "";
        });
      },
      () => {},
    );
  }
  function chooseKind(kind) {
    view.kind = kind;
    view.group = 0;
    view.sel = 0;
    view.q = "";
    selected = null;
    markSelected();
    $("feFind").value = "";
    showLeft("parts");
    loadParts();
  }

  // ---- hull and boost lists ----
  function loadLists() {
    const asked = hull();
    getJson("/fittings/lists", { ship: asked }).then(
      (answer) => {
        if (hull() !== asked || !answer || typeof answer !== "object") return;
        if (typeof answer.hulls === "string") html($("feHull"), answer.hulls);
        if (typeof answer.boosts === "string") {
          const boosts = $("feBoosts");
          boosts.querySelectorAll("optgroup").forEach((g) => g.remove());
          boosts.insertAdjacentHTML("beforeend", answer.boosts);
        }
        setControls();
      },
      () => {},
    );
  }

  // ---- fits to open ----
  let foundRound = 0;
  let foundRetry = 0;
  function loadFound() {
    const round = ++foundRound;
    clearTimeout(foundRetry);
    mark(root.querySelectorAll("#feSrc [data-src]"), (b) => b.getAttribute("data-src") === found.src, "aria-pressed");
    const mining = found.src === "mining";
    $("feMining").hidden = !mining;
    $("feHullFind").hidden = mining;
    const box = $("feFound");
    const slow = setTimeout(() => {
      if (round !== foundRound) return;
      box.replaceChildren(
        paragraph(
          "muted",
          found.src === "popular" ? "Reading recent losses. The first time for a hull can take half a minute." : "Loading…",
        ),
      );
    }, 400);
    getJson("/fittings/find", {
      src: found.src,
      q: found.q,
      hull: found.hull || hull(),
      pilot: pilot(),
      kind: $("feMine").value,
      class: $("feClass").value,
    }).then(
      (answer) => {
        clearTimeout(slow);
        if (round !== foundRound) return;
        const open = new Set();
        box.querySelectorAll(".fe-fit").forEach((card) => {
          const details = card.querySelector("details");
          const key = card.querySelector("[data-load]");
          if (details && details.open && key) open.add(key.getAttribute("data-load"));
        });
        html(box, answer.html);
        box.querySelectorAll(".fe-fit").forEach((card) => {
          const details = card.querySelector("details");
          const key = card.querySelector("[data-load]");
          if (details && key && open.has(key.getAttribute("data-load"))) details.open = true;
        });
        if (answer.loading === true) foundRetry = setTimeout(loadFound, mining ? 15000 : 4000);
      },
      () => {
        clearTimeout(slow);
        if (round === foundRound) box.replaceChildren(paragraph("bad", kReach));
      },
    );
  }

  // ---- panels ----
  function showLeft(name) {
    $("feFits").hidden = name !== "fits";
    $("feParts").hidden = name !== "parts";
    mark(root.querySelectorAll("[data-left]"), (b) => b.getAttribute("data-left") === name, "aria-selected");
  }

  let sideRound = 0;
  let sideTimer = 0;
  const panes = { numbers: "feNumbers", improve: "feImprovePane", sets: "feSetsPane" };
  function showSide(name) {
    if (!panes[name]) return;
    side = name;
    mark(root.querySelectorAll("[data-side]"), (b) => b.getAttribute("data-side") === name, "aria-selected");
    Object.keys(panes).forEach((k) => ($(panes[k]).hidden = k !== name));
    root.classList.toggle("wide", name !== "numbers");
    const first = name === "improve" ? $("feImprove") : name === "sets" ? $("feSets") : null;
    if (first && !first.hasChildNodes()) first.replaceChildren(paragraph("muted", "Comparing…"));
    refreshSide(true);
  }
  // Asks the shown side panel again: at once when the player asked, else once
  // edits have paused for 700 ms. Only the newest round's answers are shown.
  function refreshSide(now) {
    clearTimeout(sideTimer);
    if (side === "numbers" || !doc) return;
    const shown = side;
    const pane = $(panes[shown]);
    pane.classList.add("stale");
    const round = ++sideRound;
    const ask = () => askSide(shown, pane, round);
    if (now) ask();
    else sideTimer = setTimeout(ask, 700);
  }
  function askSide(shown, pane, round) {
    const current = doc;
    const put = (el) => (answer) => {
      if (round === sideRound) html(el, answer && answer.html);
    };
    let work;
    let where;
    if (shown === "improve") {
      where = $("feImprove");
      work = postJson("/fittings/improve", { doc: current })
        .then(put(where))
        .then(() => {
          if (round !== sideRound || !(Number(current.ship) > 0)) return;
          where = $("feFull");
          return postJson("/fittings/improve", { doc: current, full: true }).then(put(where));
        });
    } else {
      where = $("feSets");
      work = postJson("/fittings/sets", { doc: current, faction: $("feFaction").value, activity: $("feFor").value }).then(
        put(where),
      );
    }
    work
      .catch(() => {
        if (round === sideRound) where.replaceChildren(paragraph("bad", kReach));
      })
      .then(() => {
        if (round === sideRound) pane.classList.remove("stale");
      });
  }
  // The full planner's limits: stored by the server, then the panel is asked again.
  function postLimits() {
    const full = $("feFull");
    const field = (name) => {
      const el = full.querySelector('[name="' + name + '"]');
      return el ? el.value : "";
    };
    const limits = { activity: field("activity"), max_each: field("max_each"), budget: field("budget") };
    postJson("/fittings/improve", { doc: doc, full: true, limits: limits }).then(
      () => {
        if (limits.activity) $("feFor").value = limits.activity;
        refreshSide(true);
      },
      () => full.replaceChildren(paragraph("bad", kReach)),
    );
  }

  // ---- clicks ----
  const number = (el, name) => Number(el.getAttribute(name));
  // The JSON the server wrote into the attribute; undefined when it doesn't read.
  function jsonAttr(el, name) {
    try {
      return JSON.parse(el.getAttribute(name));
    } catch (e) {
      return undefined;
    }
  }
  const kClicks = [
    ["data-left", (el) => showLeft(el.getAttribute("data-left"))],
    ["data-side", (el) => showSide(el.getAttribute("data-side"))],
    [
      "data-src",
      (el) => {
        found.src = el.getAttribute("data-src");
        remember("src", found.src);
        loadFound();
      },
    ],
    [
      "data-load",
      (el) => {
        say("Loading that fit…", false);
        send({ load: "start", key: el.getAttribute("data-load") }, { stay: true });
      },
    ],
    [
      "data-empty",
      (el) => {
        op({ do: "hull", t: number(el, "data-empty") });
        showLeft("parts");
      },
    ],
    [
      "data-popular",
      (el) => {
        found.hull = number(el, "data-popular") || 0;
        found.q = "";
        $("feHullFind").value = "";
        loadFound();
      },
    ],
    [
      "data-doc",
      (el) => {
        const sent = jsonAttr(el, "data-doc");
        if (sent !== undefined) send({ doc: sent, op: { do: "look" } });
      },
    ],
    ["data-implants", () => send({ implants: "pilot" })],
    [
      "data-op",
      (el) => {
        const sent = jsonAttr(el, "data-op");
        if (sent !== undefined) op(sent);
      },
    ],
    ["data-state", (el, e) => stateClick(el, e.shiftKey, false)],
    ["data-kind", (el) => chooseKind(el.getAttribute("data-kind"))],
    [
      "data-only",
      (el) => {
        const name = el.getAttribute("data-only");
        if (!(name in view)) return;
        view[name] = view[name] ? 0 : 1;
        el.classList.toggle("on", view[name] === 1);
        el.setAttribute("aria-pressed", view[name] ? "true" : "false");
        loadParts();
      },
    ],
    [
      "data-group",
      (el) => {
        view.group = number(el, "data-group") || 0;
        loadParts();
      },
    ],
    [
      "data-all",
      () => {
        view.group = 0;
        view.sel = 0;
        selected = null;
        markSelected();
        loadParts();
      },
    ],
    ["data-show", (el) => chooseKind(el.getAttribute("data-show"))],
  ];
  const within = (target, selector) => {
    const el = target.closest(selector);
    return el && root.contains(el) ? el : null;
  };
  function stateClick(button, all, back) {
    const slot = button.closest(".fe-slot[data-rack]");
    if (!slot) return false;
    const o = { do: "state", rack: number(slot, "data-rack"), pos: number(slot, "data-pos"), all: all };
    if (back) o.back = true;
    op(o);
    return true;
  }
  root.addEventListener("click", (e) => {
    if (!(e.target instanceof Element)) return;
    for (const [attr, act] of kClicks) {
      const el = within(e.target, "[" + attr + "]");
      if (el) {
        act(el, e);
        return;
      }
    }
    if (within(e.target, "input, textarea, select")) return;
    const slot = within(e.target, "#feRacks [data-rack][data-t]");
    if (slot) {
      selected = { rack: number(slot, "data-rack"), pos: number(slot, "data-pos") };
      view.sel = number(slot, "data-t") || 0;
      view.group = 0;
      markSelected();
      showLeft("parts");
      loadParts();
    }
  });
  root.addEventListener("contextmenu", (e) => {
    if (!(e.target instanceof Element)) return;
    const button = within(e.target, "[data-state]");
    if (button && stateClick(button, e.shiftKey, true)) e.preventDefault();
  });
  root.addEventListener("dblclick", (e) => {
    if (!(e.target instanceof Element)) return;
    const part = within(e.target, ".fe-part[data-t]");
    if (part) op({ do: "put", t: number(part, "data-t") });
  });

  // ---- keys ----
  const typing = (el) => el instanceof Element && Boolean(el.closest("input, textarea, select"));
  function onKey(e) {
    if (!root.isConnected) {
      document.removeEventListener("keydown", onKey);
      return;
    }
    if (typing(e.target)) return;
    if ((e.ctrlKey || e.metaKey) && !e.altKey && (e.key === "z" || e.key === "Z")) {
      e.preventDefault();
      $("feUndo").click();
      return;
    }
    if (!(e.target instanceof Element) || !root.contains(e.target)) return;
    if (e.ctrlKey || e.metaKey || e.altKey) return;
    const part = e.target.closest(".fe-part[data-t]");
    if (part && e.key === "Enter") {
      e.preventDefault();
      op({ do: "put", t: number(part, "data-t") });
      return;
    }
    const slot = e.target.closest("#feRacks .fe-slot[data-rack][data-t]");
    if (!slot || slot !== e.target) return;
    const where = { rack: number(slot, "data-rack"), pos: number(slot, "data-pos") };
    if (e.key === "Delete") {
      e.preventDefault();
      op({ do: "remove", rack: where.rack, pos: where.pos });
    } else if (e.key === "Enter") {
      e.preventDefault();
      slot.click();
    } else if (e.key === "f") {
      e.preventDefault();
      op({ do: "fill", rack: where.rack, pos: where.pos });
    }
  }
  document.addEventListener("keydown", onKey);

  // ---- drag and drop ----
  let dragged = null; // {el, t} for a part, {el, rack, pos} for a slot
  let dropMarked = null;
  function markDrop(el) {
    if (dropMarked === el) return;
    if (dropMarked) dropMarked.classList.remove("drop");
    dropMarked = el;
    if (el) el.classList.add("drop");
  }
  function dropTarget(e) {
    if (!dragged || !(e.target instanceof Element)) return null;
    const fit = $("feFit");
    if (fit.contains(e.target)) {
      const slot = e.target.closest("#feRacks [data-rack]");
      return { el: slot || fit, slot: slot };
    }
    const parts = $("feParts");
    if (dragged.rack !== undefined && parts.contains(e.target)) return { el: parts, parts: true };
    return null;
  }
  root.addEventListener("dragstart", (e) => {
    if (!(e.target instanceof Element)) return;
    const part = within(e.target, ".fe-part[data-t]");
    const slot = part ? null : within(e.target, '#feRacks [data-rack][draggable="true"]');
    if (!part && !slot) return;
    dragged = part
      ? { el: part, t: number(part, "data-t") }
      : { el: slot, rack: number(slot, "data-rack"), pos: number(slot, "data-pos") };
    if (e.dataTransfer) {
      e.dataTransfer.effectAllowed = "move";
      e.dataTransfer.setData("text/plain", dragged.el.textContent.trim());
    }
    dragged.el.classList.add("dragging");
  });
  root.addEventListener("dragover", (e) => {
    const target = dropTarget(e);
    if (!target) {
      markDrop(null);
      return;
    }
    e.preventDefault();
    if (e.dataTransfer) e.dataTransfer.dropEffect = "move";
    markDrop(target.el);
  });
  root.addEventListener("dragleave", (e) => {
    if (!e.relatedTarget || !root.contains(e.relatedTarget)) markDrop(null);
  });
  function endDrag() {
    if (dragged) dragged.el.classList.remove("dragging");
    dragged = null;
    markDrop(null);
  }
  root.addEventListener("dragend", endDrag);
  root.addEventListener("drop", (e) => {
    const target = dropTarget(e);
    const from = dragged;
    endDrag();
    if (!target) return;
    e.preventDefault();
    if (from.t !== undefined) {
      if (target.slot) op({ do: "put", t: from.t, rack: number(target.slot, "data-rack"), pos: number(target.slot, "data-pos") });
      else op({ do: "put", t: from.t });
      return;
    }
    if (target.parts) {
      op({ do: "remove", rack: from.rack, pos: from.pos });
      return;
    }
    if (!target.slot) return;
    const rack = number(target.slot, "data-rack");
    const to = number(target.slot, "data-pos");
    if (rack === from.rack && to !== from.pos) op({ do: "move", rack: from.rack, pos: from.pos, to: to });
  });

  // ---- toolbar and drawers ----
  const on = (id, type, handler) => $(id).addEventListener(type, handler);
  on("feHull", "change", () => op({ do: "hull", t: Number($("feHull").value) || 0 }));
  on("fePilot", "change", () => {
    const chosen = $("fePilot").value;
    look((d) => (d.pilot = chosen)).then(loadParts);
  });
  on("feName", "change", () => {
    const name = $("feName").value;
    look((d) => (d.name = name));
  });
  on("feUndo", "click", () => {
    let taken = null;
    send(
      () => {
        taken = undo.pop() || null;
        $("feUndo").disabled = undo.length === 0;
        return taken ? { doc: taken, op: { do: "look" } } : null;
      },
      { noUndo: true },
    ).then((done) => {
      // A step that didn't go through stays to be tried again.
      if (!done && taken) {
        undo.push(taken);
        $("feUndo").disabled = false;
      }
    });
  });
  function drawer(open, close) {
    $(close).hidden = true;
    const box = $(open);
    box.hidden = !box.hidden;
    return !box.hidden;
  }
  on("fePaste", "click", () => {
    if (drawer("fePasteBox", "feSaveBox")) $("feText").focus();
  });
  on("feSave", "click", () => drawer("feSaveBox", "fePasteBox"));
  on("feLoad", "click", () => {
    const text = $("feText").value;
    send({ load: "eft", text: text }).then(() => {
      if (showsBad()) return;
      $("fePasteBox").hidden = true;
      $("feText").value = "";
    });
  });
  on("feAim", "click", () => {
    pasted = $("feText").value;
    send({ aim: "eft", text: pasted }).then(() => {
      if (doc && doc.aim && doc.aim.kind === "eft") $("fePasteBox").hidden = true;
    });
  });
  on("feCopy", "click", () => {
    if (!eft) {
      say("Pick a hull first.", true);
      return;
    }
    const copy = typeof window.copyText === "function" ? window.copyText(eft) : Promise.resolve(false);
    Promise.resolve(copy).then((ok) => {
      if (ok && typeof window.notice === "function") window.notice("Copied. In game: the fitting window, Import from clipboard.");
      else if (!ok) say("Couldn't copy.", true);
    });
  });
  on("feSaver", "change", () => (saverPicked = true));
  on("feSaveGo", "click", async () => {
    const button = $("feSaveGo");
    const tell = (message, action) => {
      if (typeof window.notice === "function") window.notice(message, action);
    };
    button.disabled = true;
    try {
      await idle();
      const answer = await postJson("/fittings/save", { doc: doc, pilot: $("feSaver").value });
      tell(String(answer.message || ""), answer.href ? { href: answer.href, label: answer.label } : undefined);
      if (answer.ok === true) $("feSaveBox").hidden = true;
    } catch (e) {
      tell(kReach);
    } finally {
      button.disabled = false;
    }
  });

  // ---- target and conditions ----
  on("feAgainst", "change", () => send({ aim: $("feAgainst").value, text: pasted }));
  const aimFields = [
    ["feDist", "distance", 1000],
    ["feSig", "signature", 1],
    ["feSpeed", "speed", 1],
    ["feAcross", "across", 1],
  ];
  aimFields.forEach(([id, key, scale]) =>
    on(id, "change", () => {
      let value = Number($(id).value);
      if (!Number.isFinite(value) || value < 0) value = 0;
      value *= scale;
      look((d) => {
        d.aim[key] = value;
        if ((key === "signature" || key === "speed") && d.aim.kind !== "eft") d.aim.kind = "own";
      });
    }),
  );
  on("feBoosts", "change", () => {
    const boosts = $("feBoosts").value;
    look((d) => (d.scene.boosts = boosts));
  });
  on("feSpace", "change", () => {
    const beacon = Number($("feSpace").value) || null;
    look((d) => (d.scene.beacon = beacon));
  });
  on("feIncoming", "change", () => {
    const incoming = $("feIncoming").value;
    look((d) => (d.scene.incoming = incoming));
  });
  root.addEventListener("change", (e) => {
    const el = e.target;
    if (!(el instanceof Element)) return;
    if (el.hasAttribute("data-onyou")) {
      const key = el.getAttribute("data-onyou");
      let count = Math.round(Number(el.value));
      if (!Number.isFinite(count)) count = 0;
      count = Math.min(20, Math.max(0, count));
      look((d) => {
        d.scene.on_you = Object.assign({}, d.scene.on_you);
        d.scene.on_you[key] = count;
      });
    } else if (el.hasAttribute("data-count") && el.hasAttribute("data-index")) {
      let count = Math.round(Number(el.value));
      if (!Number.isFinite(count) || count < 1) count = 1;
      op({ do: "count", list: el.getAttribute("data-count"), index: number(el, "data-index"), count: count });
    } else if ($("feFull").contains(el)) {
      postLimits();
    }
  });
  on("feFaction", "change", () => refreshSide(true));
  on("feFor", "change", () => refreshSide(true));

  // ---- typing pauses ----
  function afterTyping(id, ms, apply) {
    let timer = 0;
    on(id, "input", () => {
      clearTimeout(timer);
      timer = setTimeout(() => apply($(id).value), ms);
    });
  }
  afterTyping("feFind", 200, (q) => {
    view.q = q;
    loadParts();
  });
  afterTyping("feHullFind", 250, (q) => {
    found.q = q;
    loadFound();
  });
  on("feMine", "change", loadFound);
  on("feClass", "change", loadFound);

  // ---- start ----
  loadFound();
  send({ load: "last" }, { noUndo: true, stay: true }).then(() => {
    if (!doc) {
      // The last fit was refused (its pilot or boosting ship is gone): keep the
      // reason on show and start from an empty fit, so a hull can be picked.
      doc = { pilot: "all5", ship: 0 };
      $("feRacks").replaceChildren();
      setControls();
    }
    if (!hull()) {
      loadLists();
      loadParts();
    }
    if (found.src === "popular" || found.src === "mining") loadFound();
    if (side !== "numbers") showSide(side);
  });
})();
