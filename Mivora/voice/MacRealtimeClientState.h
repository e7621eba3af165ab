#pragma once

#include <QString>

/// The conversation state shown to the user. The realtime client exposes it
/// as its `State`; the drawing and the overlay only read it.
struct MacRealtimeClientState
{
    enum class Case {
        idle,       ///< no conversation, or one whose microphone is off and that is not answering
        connecting, ///< fetching the secret, opening the connection, starting the audio
        listening,  ///< connected; the microphone is heard
        thinking,   ///< the service is producing a response
        speaking,   ///< the assistant's speech is playing
        failed,     ///< the conversation failed; `text` is shown to the user (in Czech, or the
                    ///< service's own words; the window looks it up when it shows it)
    };

    Case kind = Case::idle;
    /// Only meaningful for `failed`.
    QString text;

    static MacRealtimeClientState failed(QString text) { return {Case::failed, std::move(text)}; }

    /// Two states are equal when their cases are; `failed` also compares the text.
    friend bool operator==(const MacRealtimeClientState &a, const MacRealtimeClientState &b)
    {
        return a.kind == b.kind && (a.kind != Case::failed || a.text == b.text);
    }
};
