// Typed window messages: a message is declared once, with its id, the payload it carries and whether it is posted
// or sent; the senders call its Post or Send and the message map hands the handler the payload, decoded.
//
//   KORLA_WINDOW_MESSAGE(WM_GU_ACK, WM_USER + 20, GUAck, Delivery::Sent);
//   KORLA_WINDOW_MESSAGE_ALIAS(WM_OTHER_NAME, WM_GU_ACK);        // a second name of the same message
//   KORLA_WINDOW_MESSAGE_LEG(WM_GU_ACK_COPY, WM_GU_ACK, ReceivedBytes, Delivery::Posted);  // the number's other leg
//
//   WM_GU_ACK.Send(hwnd, GUAck{...});                            // Post does not compile for a sent message
//
//   BEGIN_MESSAGE_MAP(CMyDlg, CDialog)
//       ON_WINDOW_MESSAGE(WM_GU_ACK, OnConfigurationStepReply)  // LRESULT OnConfigurationStepReply(const GUAck&)
//   END_MESSAGE_MAP()
//
// A declaration is a constant whose type is the message (KORLA_MESSAGE_TYPE(WM_GU_ACK) where a type is wanted); it
// converts to its id, for the tables and tests that name the number.
//
// How a payload travels (its codec, chosen by its type):
//   NoPayload            nothing (wParam and lParam 0).
//   a value type         its own ToParams()/FromParams(WPARAM, LPARAM) put it in wParam and lParam (an address,
//                        a type and a stamp, a state): WParamValue<T> and ParamPair<W, L> for plain numbers.
//   ReceivedBytes        received bytes with their number: sent, wParam the bytes and lParam their number; posted,
//                        a block whose ownership moves with the message (PostMessageWithData), its size taken from
//                        the block (and at most lParam when the sender gave one). A handler never sees more bytes
//                        than there are.
//   PostedBlock<Extra>   a posted block of bytes with a small value beside it in lParam (a unit's address, a mode).
//   any other type       sent only: wParam points at the caller's object, valid during the send.
//
// Threads, ordering, ownership and the answer of a send are those of PostMessage, PostMessageWithData and
// SendMessage: the template only encodes and decodes.
//
// One number, one message: each declaration defines WindowMessageClaim<id>; a second declaration of the same
// number in a translation unit that sees both does not compile (app/AllWindowMessages.cpp includes every library's
// message header). A number with two names is one declaration and an alias; a number that carries a different
// payload on another leg (from one window to the next) is one declaration and a leg, which claims nothing.
#pragma once

#include "platform/MessageMap.h"
#include "platform/Messages.h"
#include "platform/WinTypes.h"

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstring>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

enum class Delivery {
    Posted,  // queued; the sender does not wait
    Sent,    // the sender waits for the handler's result
    Either,  // sent by one sender and posted by another (the handler's payload tells what it can read)
};

// The payload of a message that carries nothing.
struct NoPayload {};

// Received bytes and their number.
struct ReceivedBytes {
    const BYTE* data = nullptr;
    std::size_t size = 0;

    bool empty() const { return data == nullptr || size == 0; }
    // The bytes as text, up to the first zero within them.
    std::string Text() const
    {
        if (empty())
            return {};
        const char* text = reinterpret_cast<const char*>(data);
        return std::string(text, strnlen(text, size));
    }
    std::span<const BYTE> bytes() const
    {
        return empty() ? std::span<const BYTE>() : std::span<const BYTE>(data, size);
    }
};

// A posted block of bytes with a small value beside it (in lParam).
template <class Extra> struct PostedBlock {
    using ExtraType = Extra;
    ReceivedBytes block;
    Extra extra{};
};

struct WindowMessageParams {
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

namespace window_message_detail {

// A number or a window's address as a parameter, and back.
template <class Param, class T> Param ToParam(T value)
{
    if constexpr (std::is_pointer_v<T>)
        return reinterpret_cast<Param>(value);
    else
        return static_cast<Param>(value);
}

template <class T, class Param> T FromParam(Param param)
{
    if constexpr (std::is_pointer_v<T>)
        return reinterpret_cast<T>(param);
    else
        return static_cast<T>(param);
}

}  // namespace window_message_detail

// One value in wParam (a reason, a mode, a unit's address, a time-out, a window); lParam 0.
template <class T> struct WParamValue {
    T value{};

    WindowMessageParams ToParams() const { return {window_message_detail::ToParam<WPARAM>(value), 0}; }
    static WParamValue FromParams(WPARAM wParam, LPARAM) { return {window_message_detail::FromParam<T>(wParam)}; }
};

// A value in wParam and one in lParam (a command and its menu flags, two resource ids).
template <class W, class L> struct ParamPair {
    W wValue{};
    L lValue{};

    WindowMessageParams ToParams() const
    {
        return {window_message_detail::ToParam<WPARAM>(wValue), window_message_detail::ToParam<LPARAM>(lValue)};
    }
    static ParamPair FromParams(WPARAM wParam, LPARAM lParam)
    {
        return {window_message_detail::FromParam<W>(wParam), window_message_detail::FromParam<L>(lParam)};
    }
};

// A value payload that puts itself in wParam and lParam.
template <class P>
concept ParamsPayload = requires(const P& payload, WPARAM wParam, LPARAM lParam)
{
    {
        payload.ToParams()
        } -> std::same_as<WindowMessageParams>;
    {
        P::FromParams(wParam, lParam)
        } -> std::same_as<P>;
};

template <class P> struct IsPostedBlock : std::false_type {
    using ExtraType = NoPayload;
};
template <class Extra> struct IsPostedBlock<PostedBlock<Extra>> : std::true_type {
    using ExtraType = Extra;
};

namespace window_message_detail {

// The bytes of a posted block being handled (its size from the block), or of a sent buffer (its size from lParam).
inline ReceivedBytes BytesOf(WPARAM wParam, LPARAM lengthParam)
{
    if (wParam == 0)
        return {};
    const auto* data = reinterpret_cast<const BYTE*>(wParam);
    if (std::size_t posted = PostedDataSize(wParam); posted != 0)
        return {data, lengthParam > 0 ? std::min(posted, static_cast<std::size_t>(lengthParam)) : posted};
    return {data, lengthParam > 0 ? static_cast<std::size_t>(lengthParam) : 0};
}

// An extra value kept in lParam: an integer or an enumeration.
template <class Extra> LPARAM ExtraToParam(const Extra& extra)
{
    if constexpr (ParamsPayload<Extra>)
        return extra.ToParams().lParam;
    else
        return static_cast<LPARAM>(extra);
}

template <class Extra> Extra ExtraFromParam(LPARAM lParam)
{
    if constexpr (ParamsPayload<Extra>)
        return Extra::FromParams(0, lParam);
    else
        return static_cast<Extra>(lParam);
}

}  // namespace window_message_detail

template <UINT Id, class Payload, Delivery D> struct WindowMessage {
    static constexpr UINT id = Id;
    static constexpr Delivery delivery = D;
    using PayloadType = Payload;

    constexpr operator UINT() const { return Id; }

    static constexpr bool kPostable = D != Delivery::Sent;
    static constexpr bool kSendable = D != Delivery::Posted;
    static constexpr bool kBlock = IsPostedBlock<Payload>::value;
    static constexpr bool kBytes = std::is_same_v<Payload, ReceivedBytes>;
    static constexpr bool kNone = std::is_same_v<Payload, NoPayload>;
    static constexpr bool kValue = ParamsPayload<Payload>;
    static constexpr bool kReference = !kBlock && !kBytes && !kNone && !kValue;
    static_assert(!kReference || D == Delivery::Sent, "a payload passed by address can only be sent");
    static_assert(!kBlock || D == Delivery::Posted, "a posted block can only be posted");

    // ---- Posting ----
    static BOOL Post(HWND hwnd) requires(kPostable&& kNone) { return PostMessage(hwnd, Id, 0, 0); }
    static BOOL Post(HWND hwnd, const Payload& payload) requires(kPostable&& kValue)
    {
        const WindowMessageParams params = payload.ToParams();
        return PostMessage(hwnd, Id, params.wParam, params.lParam);
    }
    // The block goes with the message (freed after the handler, or when the window is gone); lParam its size.
    static BOOL Post(HWND hwnd, std::vector<BYTE> block) requires(kPostable&& kBytes)
    {
        const auto size = static_cast<LPARAM>(block.size());
        return PostMessageWithData(hwnd, Id, std::move(block), size);
    }
    static BOOL Post(HWND hwnd, std::vector<BYTE> block,
                     const typename IsPostedBlock<Payload>::ExtraType& extra) requires(kPostable&& kBlock)
    {
        return PostMessageWithData(hwnd, Id, std::move(block), window_message_detail::ExtraToParam(extra));
    }

    // ---- Sending ----
    static LRESULT Send(HWND hwnd) requires(kSendable&& kNone) { return SendMessage(hwnd, Id, 0, 0); }
    static LRESULT Send(HWND hwnd, const Payload& payload) requires(kSendable&& kValue)
    {
        const WindowMessageParams params = payload.ToParams();
        return SendMessage(hwnd, Id, params.wParam, params.lParam);
    }
    static LRESULT Send(HWND hwnd, const Payload& payload) requires(kSendable&& kBytes)
    {
        return SendMessage(hwnd, Id, reinterpret_cast<WPARAM>(payload.data), static_cast<LPARAM>(payload.size));
    }
    static LRESULT Send(HWND hwnd, const Payload& payload) requires(kSendable&& kReference)
    {
        return SendMessage(hwnd, Id, reinterpret_cast<WPARAM>(&payload), 0);
    }

    // The parameters a payload travels in, for senders that go through a helper of their own (one that logs a
    // missing window, say). Not for posted blocks and addresses, which the Post and Send above hand over.
    static WindowMessageParams Params(const Payload& payload) requires(kValue) { return payload.ToParams(); }
    // Sent bytes: valid for the duration of the send.
    static WindowMessageParams Params(const Payload& payload) requires(kSendable&& kBytes)
    {
        return {reinterpret_cast<WPARAM>(payload.data), static_cast<LPARAM>(payload.size)};
    }

    // ---- Handling ----
    // Decodes the payload and calls handler with it; a handler returning void answers 0.
    template <class Handler> static LRESULT Call(WPARAM wParam, LPARAM lParam, Handler&& handler)
    {
        if constexpr (kNone) {
            return Result(handler, NoPayload{});
        } else if constexpr (kValue) {
            return Result(handler, Payload::FromParams(wParam, lParam));
        } else if constexpr (kBytes) {
            return Result(handler, window_message_detail::BytesOf(wParam, lParam));
        } else if constexpr (kBlock) {
            Payload payload;
            payload.block = window_message_detail::BytesOf(wParam, 0);
            payload.extra = window_message_detail::ExtraFromParam<typename Payload::ExtraType>(lParam);
            return Result(handler, payload);
        } else {
            // Nothing to hand on when the address is missing: the handler is not called.
            if (wParam == 0)
                return 0;
            return Result(handler, *reinterpret_cast<const Payload*>(wParam));
        }
    }

private:
    template <class Handler> static LRESULT Result(Handler& handler, const Payload& payload)
    {
        if constexpr (std::is_void_v<std::invoke_result_t<Handler&, const Payload&>>) {
            handler(payload);
            return 0;
        } else {
            return static_cast<LRESULT>(handler(payload));
        }
    }
};

// One declaration per number: defined by KORLA_WINDOW_MESSAGE for the number it declares.
template <UINT Id> struct WindowMessageClaim;

#define KORLA_WINDOW_MESSAGE(Name, Id, Payload, DeliveryKind)                                                          \
    template <> struct WindowMessageClaim<static_cast<UINT>(Id)> {                                                     \
        using Message = WindowMessage<static_cast<UINT>(Id), Payload, DeliveryKind>;                                   \
    };                                                                                                                 \
    inline constexpr WindowMessageClaim<static_cast<UINT>(Id)>::Message Name {}

// A second name of a declared message.
#define KORLA_WINDOW_MESSAGE_ALIAS(Name, Declared) inline constexpr const auto& Name = Declared

// Another leg of a declared number: the same id with a payload and delivery of its own. The number keeps the one
// claim of its declaration.
#define KORLA_WINDOW_MESSAGE_LEG(Name, Claimed, Payload, DeliveryKind)                                                 \
    inline constexpr WindowMessage<std::remove_cvref_t<decltype(Claimed)>::id, Payload, DeliveryKind> Name {}

// The message type of a declaration.
#define KORLA_MESSAGE_TYPE(Name) std::remove_cvref_t<decltype(Name)>

// Message-map entry: LRESULT fn(const Payload&) (or void fn(const Payload&), answering 0).
#define ON_WINDOW_MESSAGE(Name, memberFxn)                                                                             \
    KORLA_WINDOW_ENTRY(KORLA_MESSAGE_TYPE(Name)::id,                                                                   \
                       *result = KORLA_MESSAGE_TYPE(Name)::Call(                                                       \
                           wParam, lParam, [self](const auto& payload) { return self->memberFxn(payload); }))
