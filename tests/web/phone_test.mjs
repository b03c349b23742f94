// The browser version on a phone: Debian's Chromium in a phone-sized touch
// context, driven through playwright-core. Run by tests/web/run after the
// browser build; prints "N passed, N failed" and exits 1 on any failure.
import { chromium } from 'playwright-core';
import { execFileSync } from 'node:child_process';
import { mkdirSync, readdirSync, readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';
import { Picture, distance, luminance } from './pixels.mjs';
import { serve } from './serve.mjs';
import { Touchscreen } from './touch.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const site = process.env.GRIDBLADE_SITE || join(here, '../../build-web/site');
const shots = process.env.GRIDBLADE_SHOTS || join(here, '../../build-web/shots');
mkdirSync(shots, { recursive: true });

const PHONE = { viewport: { width: 844, height: 390 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
// Real time the autopilot may take to finish Level1.1 in the page: it plays
// in real time, about 13 s of game time, at the frame rate the software
// renderer here manages at the phone's resolution (about 20 a second).
const AUTOPILOT_LIMIT_MS = 90000;

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('which', [name]).toString().trim();
    } catch {}
  }
  throw new Error('no chromium on PATH (set CHROMIUM to its path)');
}

let passed = 0;
let failed = 0;
function check(name, ok, detail = '') {
  if (ok) {
    passed++;
    console.log(`ok   ${name}${detail ? ': ' + detail : ''}`);
  } else {
    failed++;
    console.log(`FAIL ${name}${detail ? ': ' + detail : ''}`);
  }
}

async function state(page) {
  return page.evaluate(() => JSON.parse(Module.UTF8ToString(Module._gridblade_state())));
}

async function waitFor(page, predicate, timeoutMs = 15000) {
  const start = Date.now();
  while (Date.now() - start < timeoutMs) {
    const s = await state(page);
    if (predicate(s)) return s;
    await page.waitForTimeout(20);
  }
  return state(page);
}

async function controlAt(page, name) {
  return page.evaluate((n) => {
    const size = Module.lengthBytesUTF8(n) + 1;
    const buffer = Module._malloc(size);
    Module.stringToUTF8(n, buffer, size);
    const text = Module.UTF8ToString(Module._gridblade_control(buffer));
    Module._free(buffer);
    return JSON.parse(text);
  }, name);
}

// Taps the middle of a control, as a finger would; false when it is not shown.
async function tapControl(page, name) {
  const r = await controlAt(page, name);
  if (!r) return false;
  await page.touchscreen.tap(r.x + r.width / 2, r.y + r.height / 2);
  return true;
}

async function tapThrough(page, name, scene) {
  for (let i = 0; i < 3; i++) {
    if (await tapControl(page, name)) break;
    await page.waitForTimeout(300);
  }
  return waitFor(page, (s) => s.scene === scene, 10000);
}

// Taps a control until `done` holds (a tap in the very first frames of a
// screen may come before it takes pointers).
async function tapUntil(page, name, done) {
  for (let i = 0; i < 5; i++) {
    await tapControl(page, name);
    for (let j = 0; j < 10; j++) {
      if (await done()) return true;
      await page.waitForTimeout(50);
    }
  }
  return false;
}

// Opens the page, taps "Tap to start" and waits for the first drawn frame;
// the milliseconds from navigation to that frame.
async function openGame(page, url) {
  const started = Date.now();
  await page.goto(url);
  await page.waitForFunction(() => window.gridbladeReady === true, null, { timeout: 20000 });
  await page.touchscreen.tap(422, 195);
  const first = await waitFor(page, (s) => s.frames >= 1);
  return { first, ms: Date.now() - started };
}

// Main menu to Level1.1 by taps: Play, World 1, its level panel, the level.
async function tapToLevel(page, onLevelPanel = async () => {}) {
  await tapUntil(page, 'PlayButton', async () => !!(await controlAt(page, 'World1Button')));
  const world1 = await tapThrough(page, 'World1Button', 'World1');
  // The world's front panel first, over its level panel.
  await tapUntil(page, 'ChooseLevelButton', async () => !(await controlAt(page, 'ChooseLevelButton')));
  await onLevelPanel();
  const level = await tapThrough(page, 'Level1Button', 'Level1.1');
  return { world1, level };
}

async function picture(page, name) {
  const png = await page.screenshot({ path: join(shots, `${name}.png`) });
  return new Picture(png, PHONE.deviceScaleFactor);
}

function centreOf(r) {
  return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
}

// A control is drawn when most of its rectangle differs from what lies
// around it; a labelled one also shows light text.
async function drawnControl(page, pic, name, labelled) {
  const r = await controlAt(page, name);
  if (!r) return { ok: false, detail: 'not shown' };
  const behind = pic.around(r);
  const differs = pic.share(r, (c) => distance(c, behind) > 60);
  const text = pic.share(r, (c) => luminance(c) > 200);
  const ok = differs > 0.4 && (!labelled || text > 0.005);
  return { ok, detail: `${Math.round(differs * 100)}% unlike its surroundings, ${(text * 100).toFixed(1)}% light` };
}

// The panel's colour shows just above and below a button and beside it: the
// button lies on its panel, not over its rim or off the screen.
function onPanel(pic, r) {
  const ratio = pic.ratio;
  const sample = (x, y) => {
    const px = Math.round(x * ratio), py = Math.round(y * ratio);
    return px >= 0 && py >= 0 && px < pic.width && py < pic.height ? pic.at(px, py) : null;
  };
  const panel = sample(r.x - 12, r.y + r.height / 2);
  const above = sample(r.x + r.width / 2, r.y - 4);
  const below = sample(r.x + r.width / 2, r.y + r.height + 4);
  return !!(panel && above && below && distance(panel, above) <= 30 && distance(panel, below) <= 30);
}

async function menuChecks(page) {
  const pic = await picture(page, 'phone-menu');
  const buttons = ['PlayButton', 'SettingsButton', 'LinksButton', 'QuitButton', 'ShopButton'];
  const drawn = [];
  const off = [];
  for (const name of buttons) {
    const d = await drawnControl(page, pic, name, true);
    if (!d.ok) drawn.push(`${name} ${d.detail}`);
    const r = await controlAt(page, name);
    if (!r || !onPanel(pic, r)) off.push(name);
  }
  check('the main menu\'s buttons are drawn where they are', drawn.length === 0, drawn.join('; ') || buttons.join(', '));
  check('every main menu button lies on the panel', off.length === 0, off.join(', ') || 'all on it');
}

async function levelViewChecks(page, s) {
  const pic = await picture(page, 'phone-level');
  const whole = { x: 0, y: 0, width: PHONE.viewport.width, height: PHONE.viewport.height };
  const notSky = pic.share(whole, (c) => distance(c, s.sky) > 30);
  check('the level view shows the level, not only sky', notSky > 0.5,
        `${Math.round(notSky * 100)}% of the view is not sky (${s.sky})`);
  const missing = [];
  for (const [name, labelled] of [['Attack', true], ['Roll', true], ['Potion', true], ['Ring', false]]) {
    const d = await drawnControl(page, pic, name, labelled);
    if (!d.ok) missing.push(`${name} ${d.detail}`);
  }
  check('the touch controls are drawn', missing.length === 0, missing.join('; ') || 'Attack, Roll, Potion, stick');
  // The score and potion lines stand outside the level's canvas, top left on a dark band.
  const corner = { x: 0, y: 0, width: PHONE.viewport.width * 0.3, height: PHONE.viewport.height * 0.15 };
  const glyphs = pic.share(corner, (c) => c[0] > 220 && c[1] > 220 && c[2] > 220);
  check('the score and potions are drawn in the corner', glyphs > 0.001,
        `${(glyphs * 100).toFixed(1)}% white in the top-left corner`);
}

// Drags on the stick's area: the hero goes the drag's way as the view shows
// it (up the screen is ahead, right is the view's right).
async function stickChecks(page, touch) {
  const ring = await controlAt(page, 'Ring');
  if (!ring) {
    check('a drag on the stick moves the hero the drag\'s way', false, 'no stick shown');
    return;
  }
  const home = centreOf(ring);
  const reach = 70;  // CSS pixels: past the stick's full push
  for (const [name, dx, dy] of [['up', 0, -1], ['right', 1, 0], ['left', -1, 0], ['down-right', 0.7, 0.7]]) {
    const before = await waitFor(page, (s) => s.hero && !s.hero.attacking);
    await touch.drag(1, home.x, home.y, dx * reach, dy * reach);
    await page.waitForTimeout(500);
    const after = await state(page);
    await touch.up(1);
    await page.waitForTimeout(250);
    const { ahead, right } = before.camera;
    const want = [dx * right[0] - dy * ahead[0], dx * right[1] - dy * ahead[1]];
    const moved = [after.hero.x - before.hero.x, after.hero.z - before.hero.z];
    const length = Math.hypot(...moved);
    const cos = length > 0 ? (moved[0] * want[0] + moved[1] * want[1]) / (length * Math.hypot(...want)) : 0;
    check(`a drag ${name} on the stick moves the hero that way`, length > 0.8 && cos > 0.9,
          `${length.toFixed(2)} units, cos ${cos.toFixed(2)} to the drag's way in the view`);
  }
  const rest = await state(page);
  await page.waitForTimeout(300);
  const still = await state(page);
  check('the hero stops when the finger is lifted',
        Math.hypot(still.hero.x - rest.hero.x, still.hero.z - rest.hero.z) < 0.05);
}

async function attackChecks(page, touch) {
  const calm = await waitFor(page, (s) => s.hero && !s.hero.attacking);
  const attack = await controlAt(page, 'Attack');
  await page.touchscreen.tap(centreOf(attack).x, centreOf(attack).y);
  const swung = await waitFor(page, (s) => s.hero.attacking, 2000);
  check('a tap on the attack button starts an attack', !calm.hero.attacking && swung.hero.attacking);

  // Two fingers at once: the stick held while the other finger taps Attack.
  const ring = centreOf(await controlAt(page, 'Ring'));
  await waitFor(page, (s) => !s.hero.attacking, 3000);
  await touch.drag(1, ring.x, ring.y, 0, -70);
  await page.waitForTimeout(200);
  const a = centreOf(await controlAt(page, 'Attack'));
  await touch.down(2, a.x, a.y);
  await touch.up(2);
  const both = await waitFor(page, (s) => s.hero.attacking, 2000);
  await page.waitForTimeout(700);
  const walking = await state(page);
  await page.waitForTimeout(300);
  const still = await state(page);
  await touch.up(1);
  const walked = Math.hypot(still.hero.x - walking.hero.x, still.hero.z - walking.hero.z);
  check('the stick and the attack button work together', both.hero.attacking && walked > 0.3,
        `attacking ${both.hero.attacking}, then ${walked.toFixed(2)} units with the stick still held`);

  // A finger resting on a button holds it (as the shield is held) until it lifts.
  const roll = centreOf(await controlAt(page, 'Roll'));
  await touch.down(3, roll.x, roll.y);
  await page.waitForTimeout(400);
  const holding = await state(page);
  await touch.up(3);
  const lifted = await waitFor(page, (x) => !x.buttons.B, 1000);
  check('a finger held on a button keeps it held until it lifts', holding.buttons.B && !lifted.buttons.B,
        `held after 400 ms: ${holding.buttons.B}, after lifting: ${lifted.buttons.B}`);
}

// The game's autopilot plays the level; its fingers reach the page as real
// touches sent here. The menus before and after are tapped by this test.
async function autopilotLevel(browser, url) {
  const context = await browser.newContext(PHONE);
  const page = await context.newPage();
  const problems = [];
  page.on('console', (m) => { if (m.type() === 'error') problems.push(m.text()); });
  page.on('pageerror', (e) => problems.push(String(e)));
  await openGame(page, url + '?autopilot=touch');
  const { level } = await tapToLevel(page);
  if (level.scene !== 'Level1.1') {
    check('the autopilot plays Level1.1 to its end by touch', false, `at ${level.scene}`);
    await context.close();
    return;
  }
  const touch = await Touchscreen.open(page);
  const started = Date.now();
  const gameStart = level.time;
  let lowest = Infinity, deaths = 0, lastHealth = null, touches = 0, s = level;
  let victory = null;
  while (Date.now() - started < AUTOPILOT_LIMIT_MS) {
    // One drain a frame: the touches the autopilot made, and the state.
    const r = await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => done({
      touches: JSON.parse(Module.UTF8ToString(Module._gridblade_autopilot_fingers())),
      state: JSON.parse(Module.UTF8ToString(Module._gridblade_state())),
    }))));
    // Positions to whole CSS pixels, as the page reads touches; of a
    // finger's moves in a row only the last is sent.
    const list = r.touches.map((t) => ({ ...t, x: Math.round(t.x), y: Math.round(t.y) }));
    for (let i = 0; i < list.length; i++) {
      const t = list[i];
      if (t.kind === 'move' && list[i + 1] && list[i + 1].kind === 'move' && list[i + 1].finger === t.finger) continue;
      touches++;
      if (t.kind === 'down') await touch.down(t.finger, t.x, t.y);
      else if (t.kind === 'move') await touch.move(t.finger, t.x, t.y);
      else await touch.up(t.finger);
    }
    s = r.state;
    if (s.hero) {
      lowest = Math.min(lowest, s.hero.health);
      if (lastHealth !== null && lastHealth > 0 && s.hero.health <= 0) deaths++;
      lastHealth = s.hero.health;
    }
    if (s.autopilotStuck || s.scene !== 'Level1.1') break;
    if (s.goal) {
      victory = await controlAt(page, 'VictoryButton');
      if (victory) break;
    }
  }
  const realSeconds = (Date.now() - started) / 1000;
  const gameSeconds = s.time - gameStart;
  await touch.liftAll();
  console.log(`autopilot by touch: ${realSeconds.toFixed(1)} s real, ${gameSeconds.toFixed(1)} s game time, ` +
              `${touches} touches, ${s.frames} frames, lowest health ${lowest}, deaths ${deaths}`);
  check('the autopilot finishes Level1.1 with real touches only', !!victory,
        victory ? `${realSeconds.toFixed(1)} s` : `scene ${s.scene} ${s.autopilotStuck || 'time ran out'}`);
  if (victory) {
    await page.screenshot({ path: join(shots, 'phone-victory.png') });
    await page.touchscreen.tap(centreOf(victory).x, centreOf(victory).y);
    const back = await waitFor(page, (x) => x.scene === 'World1' || x.scene === 'MainMenu', 10000);
    check('the victory screen\'s button leads back to the levels', back.scene === 'World1', back.scene);
    check('the finished level unlocked the next one', back.level12 === 1, `level1:2 = ${back.level12}`);
    const { first } = await openGame(page, url);  // a fresh load of the page, as a reload
    check('a reload keeps the unlocked level', first.level12 === 1, `level1:2 = ${first.level12}`);
  }
  check('no errors in the console while the autopilot plays', problems.length === 0,
        problems.slice(0, 3).join(' | '));
  check('no error reports in the game while the autopilot plays', s.errors === 0,
        `${s.errors} ${s.firstError || ''}`);
  await context.close();
}

// A desktop browser: the mouse works the menus, the keyboard walks the hero
// (W is ahead), and Esc opens and closes the level's menu.
async function desktop(browser, url) {
  // A high density screen: the mouse's page positions are scaled as the fingers' are.
  const context = await browser.newContext({ viewport: { width: 1280, height: 720 }, deviceScaleFactor: 2 });
  const page = await context.newPage();
  await page.goto(url);
  await page.waitForFunction(() => window.gridbladeReady === true, null, { timeout: 20000 });
  await page.mouse.click(640, 360);
  await waitFor(page, (s) => s.frames > 2);
  for (const [name, scene] of [['PlayButton', null], ['World1Button', 'World1'],
                               ['ChooseLevelButton', null], ['Level1Button', 'Level1.1']]) {
    const r = await controlAt(page, name);
    if (r) await page.mouse.click(r.x + r.width / 2, r.y + r.height / 2);
    if (scene) await waitFor(page, (s) => s.scene === scene, 10000);
    else await page.waitForTimeout(300);
  }
  const before = await waitFor(page, (s) => s.hero && s.time > 0.5);
  if (!before.hero) {
    check('the keyboard walks the hero', false, `no hero in ${before.scene}`);
    await context.close();
    return;
  }
  await page.keyboard.down('KeyW');
  await page.waitForTimeout(800);
  await page.keyboard.up('KeyW');
  const after = await state(page);
  const moved = Math.hypot(after.hero.x - before.hero.x, after.hero.z - before.hero.z);
  check('the mouse works the menus and the keyboard walks the hero', moved > 1, `${moved.toFixed(2)} units`);

  const shownBefore = await controlAt(page, 'EscapeMainMenuButton');
  await page.keyboard.press('Escape');
  await page.waitForTimeout(300);
  const opened = await controlAt(page, 'EscapeMainMenuButton');
  await page.keyboard.press('Escape');
  await page.waitForTimeout(300);
  const closed = await controlAt(page, 'EscapeMainMenuButton');
  check('Esc opens the level\'s menu and Esc again closes it', !shownBefore && !!opened && !closed,
        `before ${!!shownBefore}, after one Esc ${!!opened}, after two ${!!closed}`);
  await context.close();
}

// What a static server sends, compressed as it would send it.
function downloadSize() {
  let raw = 0, packed = 0;
  const parts = [];
  for (const name of readdirSync(site)) {
    const body = readFileSync(join(site, name));
    const gz = gzipSync(body, { level: 9 }).length;
    raw += body.length;
    packed += gz;
    parts.push(`${name} ${(gz / 1024).toFixed(0)} KB`);
  }
  return { raw, packed, parts };
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

async function main() {
  const began = Date.now();
  const size = downloadSize();
  console.log(`download: ${(size.packed / 1048576).toFixed(2)} MB gzip (${(size.raw / 1048576).toFixed(2)} MB raw): ` +
              size.parts.join(', '));
  check('the whole download is at most 5 MB compressed', size.packed <= 5 * 1048576);

  const { server, url } = await serve(site);
  const browser = await chromium.launch({
    executablePath: findChromium(),
    args: ['--disable-gpu-sandbox', '--disable-background-networking', '--disable-component-update',
           '--disable-sync', '--no-first-run', '--autoplay-policy=no-user-gesture-required'],
  });
  try {
    const context = await browser.newContext(PHONE);
    const page = await context.newPage();
    const problems = [];
    page.on('console', (m) => { if (m.type() === 'error') problems.push(m.text()); });
    page.on('pageerror', (e) => problems.push(String(e)));

    await page.goto(url);
    await page.waitForFunction(() => window.gridbladeReady === true, null, { timeout: 20000 });
    check('the page loads and offers "Tap to start"', await page.isVisible('#start'));
    await page.touchscreen.tap(422, 195);
    const first = await waitFor(page, (s) => s.frames >= 1);
    check('a tap starts the game at the main menu', first.frames >= 1 && first.scene === 'MainMenu',
          first.scene);
    const running = await waitFor(page, (s) => s.time > 0.5);
    check('the game clock runs', running.time > 0.5, `scene ${running.scene}`);
    const settings = await controlAt(page, 'SettingsPanel');
    check('the start tap is not taken as a tap on the menu below it',
          !settings && !!(await controlAt(page, 'PlayButton')), settings ? 'the settings opened' : '');
    await menuChecks(page);

    const { world1, level } = await tapToLevel(page, async () => {
      await page.waitForTimeout(200);
      const pic = await picture(page, 'phone-world1');
      const off = [];
      for (const name of ['Level1Button', 'Level6Button', 'Level19Button', 'Level24Button', 'LevelBackButton']) {
        const r = await controlAt(page, name);
        if (!r || !onPanel(pic, r)) off.push(name);
      }
      check('the world\'s level entries and its back button lie on the panel', off.length === 0,
            off.join(', ') || 'all on it');
    });
    check('Play and World 1 open the world\'s level select', world1.scene === 'World1', world1.scene);
    check('a level entry opens the level', level.scene === 'Level1.1', level.scene);
    const inLevel = await waitFor(page, (s) => s.hero && s.drawCalls > 0 && s.time > 0.5);
    check('the level is drawn with its hero', !!inLevel.hero && inLevel.drawCalls > 0,
          `${inLevel.drawCalls} draw calls`);
    if (inLevel.hero) {
      await levelViewChecks(page, inLevel);
      const touch = await Touchscreen.open(page);
      await stickChecks(page, touch);
      await attackChecks(page, touch);
      const fps = await state(page);
      console.log(`frames drawn: ${fps.frames} in ${fps.time.toFixed(1)} s of game time since the level opened`);
    }

    // A reload keeps what the level select saved.
    const { first: reloaded } = await openGame(page, url);
    check('a reload keeps the saved progress', reloaded.levelName === 'Level1.1',
          `LevelName "${reloaded.levelName}"`);

    check('no errors in the console', problems.length === 0, problems.slice(0, 3).join(' | '));
    check('no error reports in the game', running.errors === 0, `${running.errors} ${running.firstError || ''}`);
    await context.close();

    // Navigation to the first drawn frame, in fresh pages (the figure to
    // report; the tap on "Tap to start" is part of it).
    const times = [];
    for (let i = 0; i < 3; i++) {
      const c = await browser.newContext(PHONE);
      const p = await c.newPage();
      times.push((await openGame(p, url)).ms);
      await c.close();
    }
    console.log(`navigation to the first drawn frame: median ${median(times)} ms of ${times.join(', ')} ms`);

    await autopilotLevel(browser, url);
    await desktop(browser, url);
  } finally {
    await browser.close();
    server.close();
  }
  console.log(`browser test took ${((Date.now() - began) / 1000).toFixed(0)} s`);
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed === 0 ? 0 : 1);
}

main().catch((e) => {
  console.error(e);
  console.log(`${passed} passed, ${failed + 1} failed`);
  process.exit(1);
});
