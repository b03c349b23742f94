// What a screenshot shows inside rectangles of the page (CSS pixels), for
// checks that a control or a view is really drawn.
import { decodePng } from './png.mjs';

export class Picture {
  constructor(png, pixelRatio) {
    Object.assign(this, decodePng(png));
    this.ratio = pixelRatio;
  }

  at(x, y) {
    const i = (y * this.width + x) * 4;
    return [this.pixels[i], this.pixels[i + 1], this.pixels[i + 2]];
  }

  // Device pixels of a CSS rectangle, clipped to the picture.
  *each(rect) {
    const x0 = Math.max(0, Math.floor(rect.x * this.ratio));
    const y0 = Math.max(0, Math.floor(rect.y * this.ratio));
    const x1 = Math.min(this.width, Math.ceil((rect.x + rect.width) * this.ratio));
    const y1 = Math.min(this.height, Math.ceil((rect.y + rect.height) * this.ratio));
    for (let y = y0; y < y1; y++) for (let x = x0; x < x1; x++) yield this.at(x, y);
  }

  // The share of the rectangle's pixels that `test` accepts.
  share(rect, test) {
    let all = 0, hits = 0;
    for (const c of this.each(rect)) {
      all++;
      if (test(c)) hits++;
    }
    return all ? hits / all : 0;
  }

  // The commonest colour of a frame `margin` CSS pixels wide just outside the
  // rectangle: what lies behind it.
  around(rect, margin = 6) {
    const counts = new Map();
    const frame = [
      { x: rect.x - margin, y: rect.y - margin, width: rect.width + 2 * margin, height: margin },
      { x: rect.x - margin, y: rect.y + rect.height, width: rect.width + 2 * margin, height: margin },
      { x: rect.x - margin, y: rect.y, width: margin, height: rect.height },
      { x: rect.x + rect.width, y: rect.y, width: margin, height: rect.height },
    ];
    for (const part of frame) {
      for (const c of this.each(part)) {
        const key = c.map((v) => v >> 3).join(',');
        counts.set(key, (counts.get(key) || 0) + 1);
      }
    }
    let best = null, most = 0;
    for (const [key, n] of counts) if (n > most) [best, most] = [key, n];
    return best ? best.split(',').map((v) => (Number(v) << 3) + 4) : [0, 0, 0];
  }
}

export function distance(a, b) {
  return Math.abs(a[0] - b[0]) + Math.abs(a[1] - b[1]) + Math.abs(a[2] - b[2]);
}

export function luminance(c) {
  return 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
}
