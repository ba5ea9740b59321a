#!/usr/bin/env node
// Parses statements as SQL Server would receive them with a T-SQL grammar (node-sql-parser,
// database "transactsql") and fails on any that does not parse, or that parses only because
// the grammar is lenient about a construct SQL Server refuses (LIMIT, functions of other
// backends). Statements come from the files the test suite recorded (one JSON array holding one
// statement per line, see tests/support/sqlserverstatements.h) and from SQL scripts (--schema,
// split as the program splits them: a statement ends with ";" at the end of a line, lines
// starting with "--" are comments). allowed.tsv beside this file is the short list of
// constructs the grammar lacks, each with its reason.
//
//   node tools/tsqlcheck/check.js [--schema FILE]... [--allowed FILE] FILE_OR_FOLDER...
'use strict';
const fs = require('fs');
const path = require('path');
// The grammar's T-SQL build, kept in the tree (vendor/README.md) so the check needs no network.
const { Parser } = require('./vendor/node_modules/node-sql-parser/build/transactsql');

const parser = new Parser();
const options = { database: 'transactsql' };

// Functions SQL Server does not have, which the grammar takes as any other name.
const foreignFunctions = new Set([
    'LENGTH', 'SUBSTR', 'IFNULL', 'GROUP_CONCAT', 'GENERATE_SERIES', 'DATETIME', 'STRFTIME',
    'NOW', 'LOCALTIMESTAMP', 'STRING_TO_ARRAY', 'ARRAY_AGG', 'RANDOM',
]);

function readAllowed(file) {
    const entries = [];
    for (const [n, raw] of fs.readFileSync(file, 'utf8').split('\n').entries()) {
        const line = raw.replace(/\r$/, '');
        if (line.trim() === '' || line.startsWith('#'))
            continue;
        const [kind, pattern, reason] = line.split('\t');
        if (!['strip', 'skip'].includes(kind) || !pattern || !reason)
            throw new Error(`${file}:${n + 1}: expected "strip|skip<TAB>pattern<TAB>reason"`);
        entries.push({ kind, pattern: new RegExp(pattern, 'gi'), source: pattern, reason, used: 0 });
    }
    return entries;
}

function splitScript(text) {
    const statements = [];
    let current = [];
    for (let line of text.split('\n')) {
        line = line.replace(/\r$/, '');
        const trimmed = line.trim();
        if (trimmed === '' || trimmed.startsWith('--'))
            continue;
        if (trimmed.endsWith(';')) {
            current.push(line.slice(0, line.lastIndexOf(';')));
            const statement = current.join('\n').trim();
            if (statement !== '')
                statements.push(statement);
            current = [];
        } else {
            current.push(line);
        }
    }
    const rest = current.join('\n').trim();
    if (rest !== '')
        statements.push(rest);
    return statements;
}

// ":name" placeholders (as the program writes them; the ODBC driver sends them as "?") become
// T-SQL variables; text in quotes and "::" are left alone.
function withVariables(sql) {
    let out = '';
    let quote = null;
    for (let i = 0; i < sql.length; ++i) {
        const c = sql[i];
        if (quote) {
            out += c;
            if (c === quote)
                quote = null;
            continue;
        }
        if (c === "'" || c === '"') {
            quote = c;
            out += c;
            continue;
        }
        if (c === ':' && sql[i - 1] !== ':' && sql[i + 1] !== ':' && /[A-Za-z_]/.test(sql[i + 1] || '') &&
            !/[A-Za-z0-9_]/.test(sql[i - 1] || '')) {
            out += '@';
            continue;
        }
        out += c;
    }
    return out;
}

// What the grammar accepts and SQL Server refuses, found in the statement's syntax tree.
function foreignConstructs(node, found = new Set()) {
    if (Array.isArray(node)) {
        for (const item of node)
            foreignConstructs(item, found);
        return found;
    }
    if (!node || typeof node !== 'object')
        return found;
    // LIMIT n [OFFSET m] parses as {seperator, value: [...]}; OFFSET ... FETCH as {offset, fetch}.
    if (node.limit && Array.isArray(node.limit.value) && node.limit.value.length > 0)
        found.add('LIMIT (SQL Server pages with TOP or OFFSET ... FETCH)');
    // A word that is no keyword reads as an assignment to a variable without "@" ("selec x").
    if (node.type === 'assign' && node.left && !String(node.left.name || '').startsWith('@'))
        found.add('no statement SQL Server knows (an unknown first word)');
    if (node.type === 'column_ref' && String(node.column).includes('::'))
        found.add('a cast with "::" (SQL Server casts with CAST or CONVERT)');
    if (node.type === 'function' || node.type === 'aggr_func') {
        const name = node.name && (typeof node.name === 'string' ? node.name
            : (node.name.name || []).map((n) => n.value).join('.'));
        if (name && foreignFunctions.has(String(name).toUpperCase()))
            found.add(`the function ${String(name).toUpperCase()}`);
    }
    for (const value of Object.values(node))
        foreignConstructs(value, found);
    return found;
}

function check(statement, allowed) {
    let sql = withVariables(statement);
    for (const entry of allowed) {
        entry.pattern.lastIndex = 0;
        if (!entry.pattern.test(sql))
            continue;
        entry.pattern.lastIndex = 0;
        if (entry.kind === 'skip') {
            entry.used++;
            return null;
        }
        sql = sql.replace(entry.pattern, ' ');
        entry.used++;
    }
    let ast;
    try {
        ast = parser.astify(sql, options);
    } catch (error) {
        return `does not parse: ${error.message.split('\n')[0].slice(0, 300)}`;
    }
    const foreign = [...foreignConstructs(ast)];
    return foreign.length ? `not T-SQL: ${foreign.join(', ')}` : null;
}

function recordedStatements(file) {
    const statements = [];
    for (const line of fs.readFileSync(file, 'utf8').split('\n')) {
        if (line.trim() === '')
            continue;
        // A process killed mid-line leaves a cut last line: not a statement it ran.
        try {
            statements.push(JSON.parse(line)[0]);
        } catch (error) {
            continue;
        }
    }
    return statements;
}

function main(argv) {
    let allowedFile = path.join(__dirname, 'allowed.tsv');
    const schemas = [];
    const inputs = [];
    for (let i = 0; i < argv.length; ++i) {
        if (argv[i] === '--schema')
            schemas.push(argv[++i]);
        else if (argv[i] === '--allowed')
            allowedFile = argv[++i];
        else
            inputs.push(argv[i]);
    }
    const allowed = readAllowed(allowedFile);
    const sources = new Map(); // statement -> where it was first seen
    for (const file of schemas)
        for (const s of splitScript(fs.readFileSync(file, 'utf8')))
            if (!sources.has(s))
                sources.set(s, file);
    let recordedFiles = 0;
    for (const input of inputs) {
        const files = fs.statSync(input).isDirectory()
            ? fs.readdirSync(input).filter((f) => f.endsWith('.jsonl')).map((f) => path.join(input, f))
            : [input];
        for (const file of files) {
            ++recordedFiles;
            for (const s of recordedStatements(file))
                if (!sources.has(s))
                    sources.set(s, path.basename(file));
        }
    }
    if (sources.size === 0) {
        console.error('tsqlcheck: no statement to check (did the tests record any?)');
        return 2;
    }
    let failed = 0;
    for (const [statement, source] of sources) {
        const problem = check(statement, allowed);
        if (problem) {
            ++failed;
            console.log(`FAIL (${source}) ${problem}\n    ${statement.replace(/\s+/g, ' ')}`);
        }
    }
    for (const entry of allowed)
        if (entry.used === 0)
            console.log(`note: allowed.tsv entry no statement needed: ${entry.source}`);
    console.log(`tsqlcheck: ${sources.size} distinct statements from ${schemas.length} script(s) ` +
                `and ${recordedFiles} recorded file(s)`);
    console.log(`tsqlcheck: ${sources.size - failed} parse as T-SQL, ${failed} do not`);
    return failed ? 1 : 0;
}

process.exitCode = main(process.argv.slice(2));
