// The browser version on a phone: Debian's Chromium in a phone-sized touch
// context, driven through playwright-core. Run by tests/web/run after the
// browser build; prints "N passed, N failed" and exits 1 on any failure.
import { chromium } from 'playwright-core';
import { execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve } from './serve.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const site = process.env.GRIDBLADE_SITE || join(here, '../../build-web/site');
const shots = process.env.GRIDBLADE_SHOTS || join(here, '../../build-web/shots');
mkdirSync(shots, { recursive: true });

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
    await page.waitForTimeout(50);
  }
  return state(page);
}

// A desktop browser: the keyboard walks the hero (W is ahead).
async function desktopKeyboard(browser, url) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 720 } });
  const page = await context.newPage();
  await page.goto(url);
  await page.waitForFunction(() => window.gridbladeReady === true, null, { timeout: 20000 });
  await page.mouse.click(640, 360);
  await waitFor(page, (s) => s.frames > 2);
  // The menus by mouse, then W walks the hero.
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
  await context.close();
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

async function main() {
  const { server, url } = await serve(site);
  const browser = await chromium.launch({
    executablePath: findChromium(),
    args: ['--disable-gpu-sandbox', '--disable-background-networking', '--disable-component-update',
           '--disable-sync', '--no-first-run', '--autoplay-policy=no-user-gesture-required'],
  });
  try {
    const context = await browser.newContext({
      viewport: { width: 844, height: 390 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true,
    });
    const page = await context.newPage();
    const problems = [];
    page.on('console', (m) => { if (m.type() === 'error') problems.push(m.text()); });
    page.on('pageerror', (e) => problems.push(String(e)));

    const started = Date.now();
    await page.goto(url);
    await page.waitForFunction(() => window.gridbladeReady === true, null, { timeout: 20000 });
    const ready = Date.now() - started;
    check('the page loads and offers "Tap to start"', await page.isVisible('#start'));
    const tapped = Date.now();
    await page.touchscreen.tap(422, 195);
    const first = await waitFor(page, (s) => s.frames >= 1);
    const firstFrame = ready + (Date.now() - tapped);
    check('a tap starts the game at the main menu', first.frames >= 1 && first.scene === 'MainMenu',
          first.scene);
    console.log(`time to the first drawn frame: ${firstFrame} ms (${ready} ms to load, then the tap)`);
    const running = await waitFor(page, (s) => s.time > 0.5);
    check('the game clock runs', running.time > 0.5, `scene ${running.scene}`);
    await page.screenshot({ path: join(shots, 'phone-menu.png') });

    // The menus by touch: Play, World 1, then its first level.
    await tapControl(page, 'PlayButton');
    await page.waitForTimeout(300);
    const world1 = await tapThrough(page, 'World1Button', 'World1');
    check('Play and World 1 open the world\'s level select', world1.scene === 'World1', world1.scene);
    await page.waitForTimeout(300);
    await page.screenshot({ path: join(shots, 'phone-world1.png') });
    await tapControl(page, 'ChooseLevelButton');  // the world's menu opens on its level panel
    await page.waitForTimeout(300);
    const level = await tapThrough(page, 'Level1Button', 'Level1.1');
    check('a level entry opens the level', level.scene === 'Level1.1', level.scene);
    const inLevel = await waitFor(page, (s) => s.hero && s.drawCalls > 0);
    check('the level is drawn with its hero', !!inLevel.hero && inLevel.drawCalls > 0,
          `${inLevel.drawCalls} draw calls`);
    await page.waitForTimeout(500);
    await page.screenshot({ path: join(shots, 'phone-level.png') });

    // A reload keeps what the level select saved.
    await page.reload();
    await page.waitForFunction(() => window.gridbladeReady === true, null, { timeout: 20000 });
    await page.touchscreen.tap(422, 195);
    const reloaded = await waitFor(page, (s) => s.frames >= 1);
    check('a reload keeps the saved progress', reloaded.levelName === 'Level1.1',
          `LevelName "${reloaded.levelName}"`);

    check('no errors in the console', problems.length === 0, problems.slice(0, 3).join(' | '));
    check('no error reports in the game', running.errors === 0, `${running.errors} ${running.firstError || ''}`);
    await context.close();

    await desktopKeyboard(browser, url);
  } finally {
    await browser.close();
    server.close();
  }
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed === 0 ? 0 : 1);
}

main().catch((e) => {
  console.error(e);
  console.log(`${passed} passed, ${failed + 1} failed`);
  process.exit(1);
});
