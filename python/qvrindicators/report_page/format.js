"use strict";
// Numbers as a person reads them, by the rules of formats.py (a browser test holds
// the two to each other): prices at the instrument's precision, volumes compact,
// codes whole, the rest to four significant digits.
const QvrFormat = (() => {
  const SIGNIFICANT = 4;
  const VOLUME_SIGNIFICANT = 3;
  const MAX_DECIMALS = 8;
  const HUGE = 1e15;
  const UNITS = ["", "K", "M", "B", "T"];

  // toFixed rounds half away from zero on the double's exact value; a zero loses its sign.
  const fixed = (v, decimals) => {
    const text = v.toFixed(decimals);
    return /^-[0.]*$/.test(text) ? text.slice(1) : text;
  };
  const exponent = (v, digits) => Number(Math.abs(v).toExponential(digits - 1).split("e")[1]);

  function scaled(v, digits, unitFrom) {
    if (v === 0) return "0";
    const e = exponent(v, digits);
    if (e < unitFrom) return fixed(v, Math.min(Math.max(digits - 1 - e, 0), MAX_DECIMALS));
    const unit = Math.min(Math.floor(e / 3), UNITS.length - 1);
    return fixed(v / 10 ** (3 * unit), Math.max(digits - 1 - (e - 3 * unit), 0)) + UNITS[unit];
  }

  function format(v, kind, decimals) {
    if (Number.isNaN(v)) return "\u2013";
    if (!Number.isFinite(v)) return v > 0 ? "\u221e" : "-\u221e";
    if (kind === "count" && Number.isInteger(v) && Math.abs(v) < HUGE) return String(v === 0 ? 0 : v);
    if (Math.abs(v) >= HUGE) return v.toExponential(SIGNIFICANT - 1);
    if (kind === "price") return fixed(v, decimals);
    if (kind === "volume") return scaled(v, VOLUME_SIGNIFICANT, 3);
    return scaled(v, SIGNIFICANT, SIGNIFICANT);
  }

  // The smallest step an axis of this kind ticks at.
  const minMove = (kind, decimals) => (kind === "price" ? 10 ** -decimals : kind === "volume" ? 1e-3 : 1e-9);
  return { format, minMove };
})();
