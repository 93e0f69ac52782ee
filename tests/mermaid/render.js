'use strict';
// Renders Mermaid texts with the mermaid package in a headless Chromium and
// checks that each drawing names what it must.
//   node render.js CHROMIUM MERMAID_JS CASES_JSON PROFILE_DIR
// CASES_JSON: [{ "name": ..., "text": ..., "names": [...] }]. The page is a
// file:// URL; any other request is refused, so nothing leaves the machine.
const fs = require('node:fs');
const path = require('node:path');
const puppeteer = require('puppeteer-core');

async function main() {
  const [chromium, mermaidJs, casesFile, profile] = process.argv.slice(2);
  const cases = JSON.parse(fs.readFileSync(casesFile, 'utf8'));
  const page = path.join(profile, '..', 'pagina.html');
  fs.writeFileSync(page, `<!doctype html><meta charset="utf-8"><body><script src="${new URL(`file://${mermaidJs}`).href}"></script>`);
  const browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    userDataDir: profile,
    args: [
      '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
    ],
  });
  const falhas = [];
  try {
    const tab = await browser.newPage();
    await tab.setRequestInterception(true);
    tab.on('request', (req) => (req.url().startsWith('file://') ? req.continue() : req.abort()));
    await tab.goto(new URL(`file://${page}`).href);
    await tab.evaluate(() => window.mermaid.initialize({ startOnLoad: false, securityLevel: 'strict' }));
    const versao = JSON.parse(fs.readFileSync(path.join(path.dirname(mermaidJs), '..', 'package.json'), 'utf8')).version;
    console.log(`mermaid ${versao} in ${await browser.version()}`);
    for (const [i, c] of cases.entries()) {
      const r = await tab.evaluate(async (id, text) => {
        try {
          const { svg } = await window.mermaid.render(id, text);
          // Read as the page would show it: Mermaid writes HTML labels (a
          // bare <br>) inside foreignObject, which an XML parser refuses.
          const div = document.createElement('div');
          div.innerHTML = svg;
          if (!div.querySelector('svg')) return { erro: 'no svg element' };
          // Labels are SVG text or HTML in foreignObject; each is one node's text.
          const rotulos = [...div.querySelectorAll('text, foreignObject')].map((n) => n.textContent.replace(/\s+/g, ' ').trim());
          div.remove();
          return { svg: svg.length, rotulos };
        } catch (e) {
          return { erro: String(e && e.message ? e.message : e) };
        }
      }, `g${i}`, c.text);
      if (r.erro) {
        falhas.push(`${c.name}: mermaid did not render it: ${r.erro}`);
        continue;
      }
      const faltam = c.names.filter((n) => !r.rotulos.some((l) => l.includes(n)));
      if (faltam.length) falhas.push(`${c.name}: no label names ${JSON.stringify(faltam)}; labels: ${JSON.stringify(r.rotulos)}`);
      else console.log(`ok ${c.name}: ${c.names.length} names in ${r.svg} bytes of SVG`);
    }
  } finally {
    await browser.close();
  }
  for (const f of falhas) console.log(`FAIL: ${f}`);
  process.exit(falhas.length ? 1 : 0);
}

main().catch((e) => {
  console.log(`FAIL: ${e && e.stack ? e.stack : e}`);
  process.exit(1);
});
