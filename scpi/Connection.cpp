#include "scpi/Connection.h"

#include "scpi/InstrumentCommands.h"
#include "scpi/Server.h"

#include <asio/defer.hpp>
#include <asio/write.hpp>

#include <utility>

namespace scpi {

namespace {

// What a waiting message costs, so that a flood of empty lines is bounded too.
std::size_t QueuedSize(const FramedMessage& message) {
    return message.text.size() + sizeof(FramedMessage);
}

} // namespace

Connection::Connection(Server& server, asio::ip::tcp::socket socket, unsigned id, std::string peer)
    : server_(server), socket_(std::move(socket)), idle_(server.strand()), slow_(server.strand()),
      id_(id), peer_(std::move(peer)), session_(InstrumentTree(), server.instrument()) {}

void Connection::Start() {
    server_.Log("connection " + std::to_string(id_) + " from " + peer_ + " opened");
    asio::error_code ignored;
    // Answers are small and a client waits for each: send them at once.
    socket_.set_option(asio::ip::tcp::no_delay(true), ignored);
    Active();
    ArmIdleTimer(server_.options().idleTimeout);
    Read();
}

void Connection::Close(const std::string& why) {
    if (closed_)
        return;
    closed_ = true;
    // A client that is gone, idle or not, holds the device no more; its job
    // under way, if any, was its own.
    session_.ReleaseLock();
    asio::error_code ignored;
    socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    socket_.close(ignored);
    idle_.cancel();
    slow_.cancel();
    // Logged once the descriptor is gone, so that a reader of the log who
    // counts descriptors sees them match.
    server_.Log("connection " + std::to_string(id_) + " from " + peer_ + " closed: " + why);
    server_.Forget(id_);
}

void Connection::ArmIdleTimer(std::chrono::steady_clock::duration after) {
    idle_.expires_after(after);
    idle_.async_wait([self = shared_from_this()](const asio::error_code& error) {
        if (error || self->closed_)
            return;
        const auto timeout = self->server_.options().idleTimeout;
        const auto idle = std::chrono::steady_clock::now() - self->lastActive_;
        if (idle < timeout) {
            self->ArmIdleTimer(timeout - idle);
            return;
        }
        self->Close("idle for " + std::to_string(timeout.count()) + " s");
    });
}

void Connection::WatchMessageTime(bool messagesEnded) {
    // Once the input has ended nothing more can arrive to finish a message.
    const bool unfinished = framer_.InMessage() && !inputEnded_;
    if (slowArmed_ && (messagesEnded || !unfinished)) {
        slow_.cancel();
        slowArmed_ = false;
    }
    if (slowArmed_ || !unfinished)
        return;
    slowArmed_ = true;
    // A wait that expired as it was cancelled still runs: the count tells.
    const unsigned arming = ++slowArmings_;
    slow_.expires_after(server_.options().messageTimeout);
    slow_.async_wait([self = shared_from_this(), arming](const asio::error_code& error) {
        if (error || self->closed_ || !self->slowArmed_ || arming != self->slowArmings_)
            return;
        self->slowArmed_ = false;
        if (!self->reading_) {
            // Held back by the server's own backlog: not the client's doing.
            self->WatchMessageTime(false);
            return;
        }
        self->Close("did not finish a message within " +
                    std::to_string(self->server_.options().messageTimeout.count()) + " s");
    });
}

void Connection::Read() {
    if (reading_ || closed_ || inputEnded_ || inboxBytes_ >= server_.options().maxQueuedBytes)
        return;
    reading_ = true;
    socket_.async_read_some(
        asio::buffer(buffer_),
        [self = shared_from_this()](const asio::error_code& error, std::size_t size) {
            self->Received(error, size);
        });
}

void Connection::Received(const asio::error_code& error, std::size_t size) {
    reading_ = false;
    if (closed_)
        return;
    if (error == asio::error::eof) {
        // The client may have stopped sending and still wait for its answers
        // to the messages it ended.
        inputEnded_ = true;
        if (framer_.Finish())
            closeWhy_ = "closed by the client in the middle of a message";
        WatchMessageTime(true);
        Pump();
        return;
    }
    if (error) {
        Close(error.message());
        return;
    }
    Active();
    std::vector<FramedMessage> messages;
    framer_.Feed(std::string_view(buffer_.data(), size), messages);
    for (FramedMessage& message : messages) {
        inboxBytes_ += QueuedSize(message);
        inbox_.push_back(std::move(message));
    }
    if (framer_.Stopped()) {
        // Nothing more is read: the pump closes once the earlier messages are answered.
        inputEnded_ = true;
        WatchMessageTime(true);
    } else {
        WatchMessageTime(!messages.empty());
    }
    Pump();
}

void Connection::Pump() {
    while (!closed_ && !waiting_) {
        if (!inMessage_) {
            if (inbox_.empty())
                break;
            FramedMessage message = std::move(inbox_.front());
            inbox_.pop_front();
            inboxBytes_ -= QueuedSize(message);
            if (message.oversizeBlock) {
                session_.BlockOverrun();
                closeWhy_ = "a block announced more than the server takes";
                server_.Log("connection " + std::to_string(id_) + " from " + peer_ + ": " +
                            closeWhy_ + " (-363)");
                continue;
            }
            if (message.overrun) {
                session_.InputOverrun();
                continue;
            }
            session_.Begin(message.text);
            inMessage_ = true;
        }
        if (std::optional<DeviceJob> job = session_.Advance()) {
            waiting_ = true;
            // The outcome is deferred onto the strand: asio runs it next on the
            // thread that made the call, without waking another. The reference
            // moves along, so that the connection is never let go of off the strand.
            server_.worker().Submit(
                std::move(*job), [self = shared_from_this()](DeviceOutcome o) mutable {
                    const Server::Strand strand = self->server_.strand();
                    asio::defer(strand, [self = std::move(self), outcome = std::move(o)] {
                        self->DeviceDone(outcome);
                    });
                });
            return;
        }
        inMessage_ = false;
        Send(session_.TakeResponse());
    }
    Read();
    CloseWhenDone();
}

void Connection::DeviceDone(const DeviceOutcome& outcome) {
    waiting_ = false;
    // Even for a closed client: what the device did still updates the instrument.
    session_.Finish(outcome);
    if (closed_)
        return;
    Active();
    Pump();
}

void Connection::Send(const std::string& answer) {
    if (answer.empty() || closed_)
        return;
    outbox_ += answer;
    const std::size_t unsent = outbox_.size() + sending_.size();
    if (unsent > server_.options().maxUnsentBytes) {
        Close("stopped reading its answers (" + std::to_string(unsent) + " bytes unsent)");
        return;
    }
    Write();
}

void Connection::Write() {
    if (writing_ || outbox_.empty() || closed_)
        return;
    writing_ = true;
    sending_.swap(outbox_);
    asio::async_write(socket_, asio::buffer(sending_),
                      [self = shared_from_this()](const asio::error_code& error, std::size_t) {
                          self->writing_ = false;
                          self->sending_.clear();
                          if (self->closed_)
                              return;
                          if (error) {
                              self->Close(error.message());
                              return;
                          }
                          self->Write();
                          self->CloseWhenDone();
                      });
}

void Connection::CloseWhenDone() {
    if (inputEnded_ && !closed_ && inbox_.empty() && !inMessage_ && !waiting_ && !writing_ &&
        outbox_.empty())
        Close(closeWhy_.empty() ? "closed by the client" : closeWhy_);
}

} // namespace scpi
