// Validates one package version's winget manifests offline, as the community repository's checks
// would: each file against the published 1.12.0 schema of its ManifestType (kept in
// winget-schemas/), and the files together: one of each type, one identifier, one version, the
// version manifest's DefaultLocale naming the locale file's PackageLocale.
//
//   node validate-winget.mjs MANIFEST.yaml...      exit 0 when all hold, 1 with every error
import { readFileSync } from 'node:fs';
import { basename, dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import Ajv from 'ajv';
import addFormats from 'ajv-formats';
import { parseDocument } from 'yaml';

const schemaDir = join(dirname(fileURLToPath(import.meta.url)), 'winget-schemas');
const manifestVersion = '1.12.0';

// The schemas use keywords and formats of their own: strict mode would refuse them, "date"
// comes from ajv-formats, and "long" marks a 64-bit integer.
const ajv = new Ajv({ strict: false, allErrors: true });
addFormats(ajv);
ajv.addFormat('long', { type: 'number', validate: (n) => Number.isInteger(n) });
const validators = {};
for (const type of ['version', 'defaultLocale', 'installer']) {
  const file = join(schemaDir, `manifest.${type}.${manifestVersion}.json`);
  validators[type] = ajv.compile(JSON.parse(readFileSync(file, 'utf8')));
}

const errors = [];
const manifests = {};
for (const file of process.argv.slice(2)) {
  const name = basename(file);
  // YAML 1.2: a date such as 2026-12-11 stays the string the schema expects.
  const document = parseDocument(readFileSync(file, 'utf8'), { version: '1.2', uniqueKeys: true });
  for (const problem of [...document.errors, ...document.warnings]) {
    errors.push(`${name}: ${problem.message}`);
  }
  const manifest = document.toJS();
  const type = manifest?.ManifestType;
  const validate = validators[type];
  if (!validate) {
    errors.push(`${name}: unknown ManifestType ${JSON.stringify(type)}`);
    continue;
  }
  if (manifests[type]) errors.push(`${name}: a second ${type} manifest`);
  manifests[type] = { name, manifest };
  if (!validate(manifest)) {
    for (const e of validate.errors) errors.push(`${name}: ${e.instancePath || '/'} ${e.message}`);
  }
  if (manifest.ManifestVersion !== manifestVersion) {
    errors.push(`${name}: ManifestVersion ${manifest.ManifestVersion}, not ${manifestVersion}`);
  }
}

for (const type of Object.keys(validators)) {
  if (!manifests[type]) errors.push(`no ${type} manifest`);
}
const all = Object.values(manifests);
for (const key of ['PackageIdentifier', 'PackageVersion']) {
  const values = new Set(all.map(({ manifest }) => manifest[key]));
  if (values.size > 1) errors.push(`the manifests disagree on ${key}: ${[...values].join(', ')}`);
}
const { version, defaultLocale } = manifests;
const locale = defaultLocale?.manifest.PackageLocale;
if (version && defaultLocale && version.manifest.DefaultLocale !== locale) {
  errors.push(`DefaultLocale ${version.manifest.DefaultLocale} has no locale manifest`);
}

if (errors.length > 0) {
  for (const e of errors) console.error(e);
  process.exit(1);
}
console.log(`${all.length} winget manifests valid against the ${manifestVersion} schemas`);
