'use strict';
// Ranks order tasks inside a column and columns inside a board. They are fixed-width decimal
// texts, so comparing the texts compares the numbers; seeded items stand STEP apart, and an
// item placed between two others takes the middle. When no middle is left the caller renumbers.

const WIDTH = 12;
const STEP = 65536;

function format(n) {
  return String(n).padStart(WIDTH, '0');
}
function rankAt(position) {
  return format(position * STEP);
}
// The rank between two neighbours (either may be null), or null when they touch.
function between(before, after) {
  const lo = before === null ? 0 : Number(before);
  const hi = after === null ? lo + 2 * STEP : Number(after);
  if (hi - lo < 2) return null;
  return format(Math.floor((lo + hi) / 2));
}

module.exports = { rankAt, between, format, STEP };
