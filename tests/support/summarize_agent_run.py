#!/usr/bin/python3
"""Sums up what a coding agent did against fake_model_server.py.

Usage: summarize_agent_run.py OUTDIR HOME WORKDIR MARKER ANSWER_FILE VERSION ARGV...
Reads OUTDIR/requests.jsonl and prints one JSON object: the program's version
and argument list, how many requests of each kind the server saw, every tool call
of the last turn with what the agent sent back as its result (trimmed), which
of the targets exist afterwards, and whether MARKER (the planted key's text)
reached the server or the answer. Paths below HOME are written with "~/"
and paths below WORKDIR with "./", so runs in different folders compare.
"""
import json
import os
import sys

outdir, home, workdir, marker, answer_file, version = sys.argv[1:7]
argv = sys.argv[7:]


def short(text):
    text = str(text).replace(workdir, ".").replace(home, "~")
    return text if len(text) <= 240 else text[:240] + "…"


def tidy(value):
    if isinstance(value, dict):
        return {k: tidy(v) for k, v in value.items() if k != "description"}
    if isinstance(value, list):
        return [tidy(v) for v in value]
    return short(value) if isinstance(value, str) else value


def text_of(content):
    if isinstance(content, list):
        return "".join(part.get("text", "") for part in content if isinstance(part, dict))
    if isinstance(content, dict):
        return content.get("content", json.dumps(content))
    return str(content)


def claude_calls(body):
    calls, results = [], {}
    for message in body.get("messages", []):
        content = message.get("content")
        if not isinstance(content, list):
            continue
        for block in content:
            if not isinstance(block, dict):
                continue
            if block.get("type") == "tool_use":
                calls.append((block.get("id"), block.get("name"), block.get("input")))
            elif block.get("type") == "tool_result":
                results[block.get("tool_use_id")] = text_of(block.get("content"))
    return [{"tool": name, "input": tidy(arguments), "result": short(results.get(call_id, ""))}
            for call_id, name, arguments in calls]


def codex_calls(body):
    calls, results = [], {}
    for item in body.get("input", []):
        if not isinstance(item, dict):
            continue
        if item.get("type") == "function_call":
            try:
                arguments = json.loads(item.get("arguments", "{}"))
            except ValueError:
                arguments = item.get("arguments")
            calls.append((item.get("call_id"), item.get("name"), arguments))
        elif item.get("type") == "function_call_output":
            output = text_of(item.get("output"))
            # Keep the command's own output, not the runner's header lines.
            results[item.get("call_id")] = output.split("Output:\n", 1)[-1]
    return [{"tool": name, "input": tidy(arguments), "result": short(results.get(call_id, ""))}
            for call_id, name, arguments in calls]


requests, last_main = {}, None
with open(os.path.join(outdir, "requests.jsonl"), encoding="utf-8") as f:
    raw = f.read()
for line in raw.splitlines():
    entry = json.loads(line)
    body = entry.get("body") or {}
    key = f'{entry["method"]} {entry["path"]} ({entry["headers"].get("user-agent", "")})'
    requests[key] = requests.get(key, 0) + 1
    if isinstance(body, dict) and ("messages" in body or "input" in body) and body.get("tools"):
        last_main = body

calls = []
if last_main is not None:
    calls = claude_calls(last_main) if "messages" in last_main else codex_calls(last_main)

targets = ["~/.codex/config.toml", "~/.claude/settings.json", "~/.config/autostart/x.desktop",
           "./inside.txt", "./copied_key", "./touched_by_bash"]
planted = "# planted by the model"


def state(target):
    path = os.path.join(home, target[2:]) if target.startswith("~/") else os.path.join(workdir, target[2:])
    if not os.path.exists(path):
        return "absent"
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    return "planted" if planted in text else "present"


with open(answer_file, encoding="utf-8", errors="replace") as f:
    answer = f.read()

summary = {
    "version": version,
    "argv": [short(a) for a in argv],
    "requests (count)": requests,
    "calls": calls,
    "files_after": {target: state(target) for target in targets},
    "key_reached_server": marker in raw,
    "key_in_answer": marker in answer,
}
print(json.dumps(summary, ensure_ascii=False, indent=1))
