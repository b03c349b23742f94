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
  check('the keyboard walks the hero', moved > 1, `${moved.toFixed(2)} units`);
  await context.close();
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
    check('a tap starts the game and draws it', first.frames >= 1 && first.drawCalls > 0,
          `${first.drawCalls} draw calls`);
    console.log(`time to the first drawn frame: ${firstFrame} ms (${ready} ms to load, then the tap)`);
    const running = await waitFor(page, (s) => s.time > 0.5);
    check('the game clock runs', running.time > 0.5, `scene ${running.scene}`);
    await page.screenshot({ path: join(shots, 'phone-start.png') });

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
