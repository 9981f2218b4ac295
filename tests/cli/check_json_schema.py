# SPDX-License-Identifier: MIT
"""check_json_schema.py <schema> <lines>: every line of velmora-cli --json output is valid
under the schema in docs/, and at least one line is a chunk with tags."""
import json
import sys

import jsonschema

schema = json.load(open(sys.argv[1], encoding="utf-8"))
jsonschema.Draft202012Validator.check_schema(schema)
validator = jsonschema.Draft202012Validator(schema)
chunks = 0
failures = 0
for number, line in enumerate(open(sys.argv[2], encoding="utf-8"), 1):
    message = json.loads(line)
    for error in validator.iter_errors(message):
        print(f"line {number}: {error.message} at {list(error.absolute_path)}")
        failures += 1
    chunks += message.get("result") == 0
print(f"{number} lines, {chunks} chunks, {failures} schema errors")
sys.exit(1 if failures or chunks == 0 else 0)
