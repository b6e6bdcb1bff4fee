/*
 * Listens to the X11 event stream for close requests that reach a window while a modal dialog is
 * open, and reports them through a callback. WatchBlockedCloseRequests looks up the two atoms once
 * and creates an application-wide filter, which belongs to owner and unregisters itself when owner
 * destroys it. The filter only observes, so each event still goes on to Qt. Built without XCB
 * support, the function is an empty stub.
 */
#include "desktop/close_requests.h"

#include <QtCore/QAbstractNativeEventFilter>
#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#ifdef ZELVARO_HAVE_XCB
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
  xcb_intern_atom_reply_t* reply =
      xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
  const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
  std::free(reply);
  return atom;
}

class BlockedCloseFilter : public QObject, public QAbstractNativeEventFilter {
 public:
  BlockedCloseFilter(QWidget* window, QObject* owner, std::function<void()> blocked, xcb_atom_t protocols,
                     xcb_atom_t deleteWindow)
      : QObject(owner), window_(window), blocked_(std::move(blocked)), protocols_(protocols), delete_(deleteWindow) {
    qApp->installNativeEventFilter(this);
  }
  ~BlockedCloseFilter() override { qApp->removeNativeEventFilter(this); }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t" || !window_) return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks an event sent by another client, as a window manager's request is: 161 &
    // 0x7F gives 33, the client message code. Without the mask such requests would not match.
    if ((event->response_type & 0x7F) != XCB_CLIENT_MESSAGE) return false;
    const auto* client = static_cast<const xcb_client_message_event_t*>(message);
    if (client->type != protocols_ || client->data.data32[0] != delete_) return false;
    if (client->window != xcb_window_t(window_->winId()) || !QApplication::activeModalWidget()) return false;
    // Runs inside event dispatch, before Qt sees the request, so the callback should only take a
    // note; it must hold a callable, as an empty std::function throws.
    blocked_();
    return false;  // Qt goes on with it as it would (and drops it)
  }

 private:
  // Becomes null when the window is destroyed before owner, and the filter then ignores what
  // arrives.
  QPointer<QWidget> window_;
  std::function<void()> blocked_;
  xcb_atom_t protocols_, delete_;
};

}  // namespace

void WatchBlockedCloseRequests(QWidget* window, QObject* owner, std::function<void()> blocked) {
  // The interface is null when Qt runs on another platform plugin, even in a build with XCB; no
  // watch is set then.
  auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (!x11 || !x11->connection()) return;
  xcb_connection_t* connection = x11->connection();
  new BlockedCloseFilter(window, owner, std::move(blocked), Atom(connection, "WM_PROTOCOLS"),
                         Atom(connection, "WM_DELETE_WINDOW"));
}

#else

void WatchBlockedCloseRequests(QWidget*, QObject*, std::function<void()>) {}

#endif
