#!/usr/bin/python3
"""Claude Code's sign-in, as the real program keeps and refreshes it.

Usage: fake_claude_login.py TOKEN_URL run|plugin

The login is .credentials.json in $CLAUDE_CONFIG_DIR, else in ~/.claude:
{"claudeAiOauth": {"accessToken", "refreshToken", "expiresAt" (ms)}}. As
the real program does, a token with five minutes or less left is refreshed
under the lock .oauth_refresh.lock (a folder made with mkdir) after reading
the file again inside it; the new refresh token the provider returns
(support/fake_token_server.py at TOKEN_URL) is stored, and a refused one
("invalid_grant") empties the stored login. Then:
- "run" stands for `claude -p`: a result line in stream-json, "done" when
  the access token is valid, else Claude Code's own error, exit 1;
- "plugin" stands for `claude plugin list`: a plugin list, or the error.
"""
import json
import os
import sys
import time
import urllib.error
import urllib.request

token_url, mode = sys.argv[1:3]
state = os.environ.get("CLAUDE_CONFIG_DIR") or os.path.join(os.path.expanduser("~"), ".claude")
path = os.path.join(state, ".credentials.json")
lock = os.path.join(state, ".oauth_refresh.lock")
margin_ms = 5 * 60 * 1000


def now_ms():
    return int(time.time() * 1000)


def load():
    try:
        with open(path, encoding="utf-8") as f:
            return json.load(f).get("claudeAiOauth")
    except (OSError, ValueError, AttributeError):
        return None


def store(login):
    temporary = f"{path}.tmp.{os.getpid()}"
    with open(temporary, "w", encoding="utf-8") as f:
        json.dump({"claudeAiOauth": login} if login else {}, f)
    os.chmod(temporary, 0o600)
    os.replace(temporary, path)


def refresh():
    """None when the login is usable now, else Claude Code's words."""
    login = load()
    if not login or not login.get("accessToken"):
        return "Not logged in · Please run /login"
    if login.get("expiresAt", 0) - now_ms() > margin_ms:
        return None
    deadline = time.time() + 10
    while True:
        try:
            os.mkdir(lock)
            break
        except FileExistsError:
            if time.time() > deadline:
                return "Failed to authenticate: OAuth session expired and could not be refreshed"
            time.sleep(0.05)
    try:
        login = load()  # another program may have refreshed meanwhile
        if login and login.get("expiresAt", 0) - now_ms() > margin_ms:
            return None
        if not login or not login.get("refreshToken"):
            return "Failed to authenticate: OAuth session expired and could not be refreshed"
        request = urllib.request.Request(
            token_url, method="POST", headers={"Content-Type": "application/json"},
            data=json.dumps({"grant_type": "refresh_token", "refresh_token": login["refreshToken"],
                             "client_id": "claude-code"}).encode())
        try:
            with urllib.request.urlopen(request, timeout=20) as answer:
                tokens = json.load(answer)
        except urllib.error.HTTPError as error:
            if error.code == 400:
                store(None)  # invalid_grant: the stored login is emptied
            return "Failed to authenticate: OAuth session expired and could not be refreshed"
        except OSError:
            return "Failed to authenticate: OAuth session expired and could not be refreshed"
        login.update(accessToken=tokens["access_token"], refreshToken=tokens["refresh_token"],
                     expiresAt=now_ms() + int(tokens["expires_in"]) * 1000)
        store(login)
        return None
    finally:
        os.rmdir(lock)


def main():
    failure = refresh()
    if failure is None and load().get("expiresAt", 0) <= now_ms():
        failure = "Failed to authenticate. API Error: 401 " + json.dumps(
            {"type": "error", "error": {"type": "authentication_error", "message": "OAuth token has expired."}})
    if mode == "plugin":
        if failure:
            print(failure, file=sys.stderr)
            return 1
        print("No plugins installed.")
        return 0
    if failure:
        print(json.dumps({"type": "result", "subtype": "success", "is_error": True, "result": failure}))
        return 1
    print(json.dumps({"type": "result", "subtype": "success", "is_error": False, "result": "done"}))
    return 0


if __name__ == "__main__":
    sys.exit(main())
