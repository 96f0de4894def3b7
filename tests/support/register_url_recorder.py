#!/usr/bin/python3
"""Makes url_recorder.py the default handler of the web and outside-app schemes,
and of folders and a few file types (for file:// URLs of downloads).

Usage: register_url_recorder.py <xdg_data_home> <xdg_config_home> <log_file>

Writes a desktop entry into <xdg_data_home>/applications and pins it in
<xdg_config_home>/mimeapps.list; GIO reads both when XDG_DATA_HOME and
XDG_CONFIG_HOME point at these folders. The MimeType line alone would not be
enough without a mimeinfo.cache, hence the pinning.
"""

import os
import sys

SCHEMES = ["http", "https", "mailto", "tel", "sms", "whatsapp"]
FILE_TYPES = ["inode/directory", "text/plain", "application/octet-stream", "application/pdf"]
DESKTOP_ID = "test-url-recorder.desktop"


def main():
    data_home, config_home, log_file = sys.argv[1:4]
    recorder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "url_recorder.py")
    applications = os.path.join(data_home, "applications")
    os.makedirs(applications, exist_ok=True)
    os.makedirs(config_home, exist_ok=True)
    handled = [f"x-scheme-handler/{scheme}" for scheme in SCHEMES] + FILE_TYPES
    mime_types = "".join(f"{mime_type};" for mime_type in handled)
    # Desktop-entry Exec quoting: arguments in double quotes, with the
    # reserved characters escaped by a backslash.
    def quote(argument):
        escaped = "".join("\\" + c if c in '"`$\\' else c for c in argument)
        return '"' + escaped + '"'
    with open(os.path.join(applications, DESKTOP_ID), "w", encoding="utf-8") as entry:
        entry.write("[Desktop Entry]\nType=Application\nName=URL recorder\n"
                    f"Exec=/usr/bin/python3 {quote(recorder)} {quote(os.path.abspath(log_file))} %u\n"
                    f"MimeType={mime_types}\nNoDisplay=true\n"
                    # As browsers' and viewers' entries say: the launch
                    # carries a startup id, which the recorder keeps.
                    "StartupNotify=true\n")
    with open(os.path.join(config_home, "mimeapps.list"), "w", encoding="utf-8") as pins:
        pins.write("[Default Applications]\n")
        for mime_type in handled:
            pins.write(f"{mime_type}={DESKTOP_ID}\n")
        pins.write("\n[Added Associations]\n")
        for mime_type in handled:
            pins.write(f"{mime_type}={DESKTOP_ID};\n")
    print(DESKTOP_ID)


if __name__ == "__main__":
    main()
