// SPDX-License-Identifier: MIT
// The example page's script. The form is built from the schema alone: a
// select for one-of and bool, a text field for every other type, with the
// type's words ("an integer in 576..9000") as its hint, the default as its
// placeholder and required marked. The values are the file's; only the
// fields that the user changed are saved. Nothing is judged here: the
// backend's set --schema judges every value, and its findings are shown
// beside their fields, so one statement of the rules (the schema) holds
// from this page to the daemon.
//
// A save is rolled back by the device unless this page confirms it in
// time, from the address at which it reaches the device after the save: a
// save that moves the device's own address goes there and confirms from
// the new page (#confirm=ID), as a router's page does, so that a change
// which cuts the owner off undoes itself.
"use strict";

const backend = "cgi-bin/config";
// The key that holds the address the device answers at (this example's
// schema names it).
const addressKey = { section: "network", key: "lan_address" };
const fromThePage = { "X-Requested-With": "brelconfig-webui" };
let schema = null;     // schema --json's document
let shown = null;      // the section on the form

const $ = (id) => document.getElementById(id);

function say(text) {
  $("status").textContent = text;
}

// The answer of the backend: its HTTP status and its JSON.
async function ask(path, options) {
  const response = await fetch(backend + path, options);
  let body = null;
  try {
    body = await response.json();
  } catch (error) {
    body = null;
  }
  return { status: response.status, body };
}

// A text of the tool's JSON: a string, or {"hex": ...} for bytes that are
// not UTF-8, which a text field cannot hold.
const isText = (value) => typeof value === "string";

function sectionTitle(name) {
  return name === "" ? "(keys before the first header)" : name;
}

function option(select, value, text) {
  const o = document.createElement("option");
  o.value = value;
  o.textContent = text === undefined ? value : text;
  select.appendChild(o);
}

// A select of the words, with the file's value among them even when it is
// none of them (the schema then refuses it on save, if it is changed).
function selectOf(words, key, value) {
  const select = document.createElement("select");
  if (value === "" || !key.required) {
    option(select, "", isText(key.default) ? "(default: " + key.default + ")" : "(not set)");
  }
  for (const word of words) {
    option(select, word);
  }
  if (value !== "" && !words.includes(value)) {
    option(select, value);
  }
  return select;
}

function fieldFor(key, value) {
  const kind = key.type.kind;
  let field;
  if (kind === "one-of") {
    field = selectOf(key.type.words, key, value);
  } else if (kind === "bool") {
    field = selectOf(["yes", "no"], key, value);
  } else {
    field = document.createElement("input");
    field.type = "text";
    if (["int", "uint", "range", "port", "float"].includes(kind)) {
      field.inputMode = kind === "float" ? "decimal" : "numeric";
    }
    if (isText(key.default)) {
      field.placeholder = key.default;
    }
  }
  field.value = value;
  field.required = key.required;
  return field;
}

async function showSection(name) {
  shown = schema.sections.find((s) => s.section === name);
  say("");
  const answer = await ask("/section?name=" + encodeURIComponent(name));
  const values = new Map();
  if (answer.status === 200) {
    for (const entry of answer.body.entries) {
      values.set(entry.key, entry.value);
    }
  } else if (answer.status !== 404) {
    say("Cannot read the settings (server error).");
    return;
  }
  const fields = $("fields");
  fields.replaceChildren();
  for (const key of shown.keys) {
    const value = values.has(key.key) ? values.get(key.key) : "";
    const id = "field-" + key.key;
    const label = document.createElement("label");
    label.htmlFor = id;
    label.textContent = key.key;
    label.className = key.required ? "required" : "";
    fields.appendChild(label);
    if (key.description !== null && isText(key.description)) {
      const description = document.createElement("span");
      description.className = "description";
      description.textContent = key.description;
      fields.appendChild(description);
    }
    const field = fieldFor(key, isText(value) ? value : "");
    field.id = id;
    field.name = key.key;
    if (!isText(value)) {
      // Bytes that are not UTF-8: shown as such, never sent back.
      field.disabled = true;
      field.placeholder = "not UTF-8 text: change it in the file";
    }
    field.dataset.initial = field.value;
    fields.appendChild(field);
    const hint = document.createElement("span");
    hint.className = "hint";
    hint.textContent = key.accepts;
    fields.appendChild(hint);
    const message = document.createElement("span");
    message.className = "message";
    message.id = "message-" + key.key;
    fields.appendChild(message);
  }
  document.body.dataset.section = name;
}

async function save(event) {
  event.preventDefault();
  const form = new URLSearchParams();
  const changed = [];
  for (const field of $("fields").querySelectorAll("input, select")) {
    $("message-" + field.name).textContent = "";
    if (!field.disabled && field.value !== field.dataset.initial) {
      form.append(field.name, field.value);
      changed.push(field);
    }
  }
  if (changed.length === 0) {
    say("Nothing to save.");
    return;
  }
  say("Saving...");
  const answer = await ask("/save?section=" + encodeURIComponent(shown.section), {
    method: "POST",
    headers: fromThePage,
    body: form,
  });
  if (answer.status === 200) {
    for (const field of changed) {
      field.dataset.initial = field.value;
    }
    const id = answer.body ? answer.body.id : undefined;
    if (!isText(id)) {
      say("Saved."); // nothing changed, so nothing awaits confirmation
      return;
    }
    const moved = changed.find((f) => shown.section === addressKey.section && f.name === addressKey.key);
    // The schema has judged the address; the URL parser keeps it a host.
    const there = new URL(location.href);
    there.hostname = moved ? moved.value : there.hostname;
    there.hash = "confirm=" + id;
    if (there.host !== location.host) {
      say("Saved: confirming from " + there.host + "...");
      location.assign(there.href);
      return;
    }
    const said = await confirmChange(id);
    if (said !== "Saved.") {
      await showSection(shown.section); // the file as the rollback left it
    }
    say(said);
  } else if (answer.status === 409) {
    say("Not saved: another change awaits confirmation.");
  } else if (answer.status === 400 && answer.body && answer.body.findings) {
    const general = [];
    for (const finding of answer.body.findings) {
      const message = finding.section === shown.section && isText(finding.key)
        ? $("message-" + finding.key) : null;
      if (message) {
        message.textContent = finding.message;
      } else {
        general.push(finding.message);
      }
    }
    say("Not saved: " + (general.length ? general.join("; ") : "see the fields marked."));
  } else {
    say("Not saved (server error).");
  }
}

// Confirms change id, asking again while the device does not answer (it
// may be restarting what was saved): what to tell the user.
async function confirmChange(id) {
  say("Saved; confirming...");
  for (let tries = 1; ; ++tries) {
    try {
      const answer = await ask("/confirm?id=" + id, { method: "POST", headers: fromThePage });
      if (answer.status === 200) {
        return "Saved.";
      }
      if (answer.status === 410) {
        return "Not kept: it was not confirmed in time, and the device went back to what it had.";
      }
      return "Cannot confirm (server error): the device rolls the change back.";
    } catch (error) {
      if (tries === 30) {
        return "Cannot reach the device to confirm: it rolls the change back.";
      }
      await new Promise((done) => setTimeout(done, 2000));
    }
  }
}

async function start() {
  const answer = await ask("/schema");
  if (answer.status !== 200) {
    say("Cannot read the schema (server error).");
    return;
  }
  schema = answer.body;
  // The page a save sent here, to confirm from this address: first, within
  // the deadline, then the form, as the confirm or the rollback left it.
  const asked = /^#confirm=([0-9a-f]{16})$/.exec(location.hash);
  let said = "";
  if (asked) {
    history.replaceState(null, "", location.pathname + location.search);
    said = await confirmChange(asked[1]);
  }
  const select = $("section");
  for (const section of schema.sections) {
    if (!section.pattern) {
      option(select, section.section, sectionTitle(section.section));
    }
  }
  // The first section with a header, as a router's page opens on its network.
  const first = schema.sections.find((s) => !s.pattern && s.section !== "");
  select.value = first ? first.section : select.value;
  select.addEventListener("change", () => showSection(select.value));
  $("form").addEventListener("submit", save);
  await showSection(select.value);
  say(said);
}

start();
