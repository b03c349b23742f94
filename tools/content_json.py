"""JSON output for content files: indented, with short arrays of plain values on one line."""
import json
import re

_SHORT_ARRAY = re.compile(r"\[\s*((?:-?[\d.e]+|\"[^\"\n]*\"|true|false|null)(?:,\s*(?:-?[\d.e]+|\"[^\"\n]*\"|true|false|null))*)\s*\]")


def dumps(value):
    text = json.dumps(value, indent=2)
    return _SHORT_ARRAY.sub(lambda m: "[" + re.sub(r",\s+", ", ", m.group(1)) + "]", text) + "\n"
