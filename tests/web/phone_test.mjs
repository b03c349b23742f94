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
    check('the page loads and offers "Tap to start"', await page.isVisible('#start'));
    await page.touchscreen.tap(422, 195);
    const running = await waitFor(page, (s) => s.time > 0.5);
    check('a tap starts the game and its clock runs', running.time > 0.5, `scene ${running.scene}`);
    console.log(`time to a running game: ${Date.now() - started} ms`);
    await page.screenshot({ path: join(shots, 'phone-start.png') });

    check('no errors in the console', problems.length === 0, problems.slice(0, 3).join(' | '));
    check('no error reports in the game', running.errors === 0, `${running.errors} ${running.firstError || ''}`);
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
