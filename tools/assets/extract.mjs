// Copies the embedded icons and builds the embedded fonts into assets/ from the npm packages
// of package.json. Run after `npm ci`:  node extract.mjs
// The results are committed, so building the program needs no npm.
//
// The @fontsource packages split each font into per-script files (latin, cyrillic, …). Qt
// keeps one file per family and weight, so the scripts the interface needs are merged into
// one TrueType file per weight.

import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';
import { createRequire } from 'node:module';
import { Font } from 'fonteditor-core';

const require = createRequire(import.meta.url);
const compoundToSimple = require(
  path.join(path.dirname(fileURLToPath(import.meta.url)), 'node_modules/fonteditor-core/lib/ttf/util/compound2simpleglyf.js'),
).default;

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '../..');
const modules = path.join(here, 'node_modules');
const assets = path.join(root, 'assets');

const icons = fs.readFileSync(path.join(here, 'icons.txt'), 'utf8')
  .split('\n').map((l) => l.trim()).filter((l) => l && !l.startsWith('#'));

fs.mkdirSync(path.join(assets, 'icons'), { recursive: true });
for (const line of icons) {
  // "name" or "name = lucide-name"
  const [name, source = name] = line.split('=').map((part) => part.trim());
  const from = path.join(modules, 'lucide-static', 'icons', `${source}.svg`);
  if (!fs.existsSync(from)) throw new Error(`lucide-static has no icon ${source}`);
  fs.copyFileSync(from, path.join(assets, 'icons', `${name}.svg`));
}
fs.copyFileSync(path.join(modules, 'lucide-static', 'LICENSE'), path.join(assets, 'icons', 'LICENSE-lucide.txt'));

const fonts = [
  { pkg: 'onest', family: 'Onest', file: 'Onest', weights: [400, 500, 600, 700] },
  { pkg: 'unbounded', family: 'Unbounded', file: 'Unbounded', weights: [400, 600, 700] },
  { pkg: 'jetbrains-mono', family: 'JetBrains Mono', file: 'JetBrainsMono', weights: [400, 700] },
];
const scripts = ['latin', 'latin-ext', 'cyrillic', 'cyrillic-ext'];
const inflate = (data) => Array.from(zlib.inflateSync(Buffer.from(data)));

function readWoff(file) {
  return Font.create(fs.readFileSync(file), { type: 'woff', inflate, hinting: false, kerning: true });
}

fs.mkdirSync(path.join(assets, 'fonts'), { recursive: true });
for (const font of fonts) {
  const dir = path.join(modules, '@fontsource', font.pkg);
  for (const weight of font.weights) {
    const parts = scripts.map((script) => path.join(dir, 'files', `${font.pkg}-${script}-${weight}-normal.woff`));
    const base = readWoff(parts[0]).get();
    const covered = new Set(base.glyf.flatMap((g) => g.unicode || []));
    for (const part of parts.slice(1)) {
      const other = readWoff(part).get();
      // Composite glyphs refer to other glyphs by index, which appending would break: they
      // become simple outlines first. A code point that an earlier script maps keeps its glyph.
      for (const glyph of other.glyf) {
        if (glyph.compound) compoundToSimple(glyph, other, true);
      }
      for (const glyph of other.glyf.slice(1)) {
        glyph.unicode = (glyph.unicode || []).filter((u) => !covered.has(u));
        if (glyph.unicode.length === 0) continue;
        for (const u of glyph.unicode) covered.add(u);
        base.glyf.push(glyph);
      }
    }
    // One family name for every weight (the packages name some weights "Onest Medium"); the
    // weight itself is in the OS/2 table.
    const style = { 400: 'Regular', 500: 'Medium', 600: 'SemiBold', 700: 'Bold' }[weight];
    base.name.fontFamily = font.family;
    base.name.fontSubFamily = style;
    base.name.fullName = `${font.family} ${style}`;
    base.name.postScriptName = `${font.family.replace(/ /g, '')}-${style}`;
    base['OS/2'].usWeightClass = weight;
    const merged = Font.create(base);
    const out = path.join(assets, 'fonts', `${font.file}-${weight}.ttf`);
    fs.writeFileSync(out, merged.write({ type: 'ttf', hinting: false, kerning: true, toBuffer: true }));
    console.log(`${path.relative(root, out)}: ${covered.size} code points`);
  }
  fs.copyFileSync(path.join(dir, 'LICENSE'), path.join(assets, 'fonts', `LICENSE-${font.file}.txt`));
}
