#pragma once

#include <QString>

#include <exception>
#include <new>
#include <utility>
#include <vector>

namespace strandel {

// An unexpected failure of one statement, carrying the platform's own description
// ("No such file or directory", "Type mismatch", ...).
class Failure : public std::exception {
public:
    explicit Failure(QString description) : description_(std::move(description)) {}
    const QString& description() const noexcept { return description_; }
    const char* what() const noexcept override { return "strandel::Failure"; }

private:
    QString description_;
};

// Where a failing statement is reported: the error report box, or a list kept for later.
struct ReportedFailure {
    QString procedureLiteral;  // e.g. "Corvane2021/08/31.Form1.PushButton13_Click"
    int line = 0;
    QString description;

    friend bool operator==(const ReportedFailure&, const ReportedFailure&) = default;
};

class FailureSink {
public:
    virtual ~FailureSink() = default;
    virtual void report(const ReportedFailure& failure) = 0;
};

// Keeps failures for the caller to show later (the readers report this way, so that a file
// can be read ahead of the run and its reports shown when the run reaches it).
class CollectedFailures : public FailureSink {
public:
    void report(const ReportedFailure& failure) override { failures.push_back(failure); }
    std::vector<ReportedFailure> failures;
};

// The usual "Corvane2021/08/31.<module>.<procedure>" text of a procedure.
QString procedureLiteral(const QString& module, const QString& procedure);

// A guarded procedure: each numbered statement runs through step(), test() or value(). A statement
// that fails is reported with its line number and the procedure goes on with the next statement,
// loops included; nothing is undone.
class Guarded {
public:
    Guarded(FailureSink& sink, const QString& module, const QString& procedure)
        : sink_(sink), literal_(procedureLiteral(module, procedure)) {}
    // For a procedure whose report names a whole literal of its own.
    Guarded(FailureSink& sink, QString literal) : sink_(sink), literal_(std::move(literal)) {}

    template <typename Statement>
    void step(int line, Statement&& statement) {
        run(line, [&] { statement(); });
    }

    // The test of an If: a failing test resumes with the first statement inside the If.
    template <typename Condition>
    bool test(int line, Condition&& condition) {
        bool result = true;
        run(line, [&] { result = condition(); });
        return result;
    }

    // A statement that produces a value; a failure leaves the fallback.
    template <typename T, typename Statement>
    T value(int line, T fallback, Statement&& statement) {
        run(line, [&] { fallback = statement(); });
        return fallback;
    }

    FailureSink& sink() const { return sink_; }
    const QString& literal() const { return literal_; }

private:
    template <typename Body>
    void run(int line, Body&& body) {
        QString description;
        try {
            body();
            return;
        } catch (const Failure& failure) {
            description = failure.description();
        } catch (const std::bad_alloc&) {
            description = QStringLiteral("Out of memory");
        } catch (const std::exception& other) {
            description = QString::fromLocal8Bit(other.what());
        }
        sink_.report({literal_, line, description});
    }

    FailureSink& sink_;
    QString literal_;
};

}  // namespace strandel
