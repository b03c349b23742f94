// Real touches in Chromium through the DevTools protocol: every finger held
// is listed in each start and move, so the page sees several fingers at once;
// a lifted finger ends alone.
export class Touchscreen {
  constructor(cdp) {
    this.cdp = cdp;
    this.fingers = new Map();  // id -> {x, y} in CSS pixels
  }

  static async open(page) {
    return new Touchscreen(await page.context().newCDPSession(page));
  }

  points() {
    return [...this.fingers].map(([id, p]) => ({ x: p.x, y: p.y, id, radiusX: 4, radiusY: 4, force: 1 }));
  }

  async send(type, touchPoints) {
    await this.cdp.send('Input.dispatchTouchEvent', { type, touchPoints });
  }

  async down(id, x, y) {
    this.fingers.set(id, { x, y });
    await this.send('touchStart', this.points());
  }

  async move(id, x, y) {
    const at = this.fingers.get(id);
    if (!at) return this.down(id, x, y);
    if (at.x === x && at.y === y) return;  // a finger that stays put sends nothing
    this.fingers.set(id, { x, y });
    await this.send('touchMove', this.points());
  }

  async up(id) {
    const p = this.fingers.get(id);
    if (!p) return;
    this.fingers.delete(id);
    await this.send('touchEnd', [{ x: p.x, y: p.y, id }]);
  }

  async liftAll() {
    for (const id of [...this.fingers.keys()]) await this.up(id);
  }

  // A finger down at (x, y), slid by (dx, dy) in a few steps, held there.
  async drag(id, x, y, dx, dy, steps = 6) {
    await this.down(id, x, y);
    for (let i = 1; i <= steps; i++) await this.move(id, x + (dx * i) / steps, y + (dy * i) / steps);
  }
}
