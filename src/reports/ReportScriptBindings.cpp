/*
 * Registers the script procedure FRYazdir, which takes a report name and a dataset object and
 * passes them to RunFR3List. Registration goes through AddScriptBindings, and report errors reach
 * the script as catchable HostError exceptions.
 */
#include "ReportScriptBindings.h"

#include "FormMenus.h"
#include "KjxError.h"
#include "ReportRunner.h"
#include "ScriptEngine.h"
#include "TDDSet.h"

using kjx::script::HostError;
using kjx::script::ScriptEngine;

namespace {

// Errors of a run become script exceptions the script may catch.
template <typename F> QVariant hostCall(F&& run)
{
    try {
        run();
    } catch (const KjxError& e) {
        // Only KjxError is translated into a script error. When the run succeeds, the result is an
        // empty QVariant.
        throw HostError(e.text());
    }
    return {};
}

void registerOn(ScriptEngine* engine)
{
    engine->registerProcedure(QStringLiteral("FRYazdir"),
                              {QMetaType::fromType<QString>(), QMetaType::fromType<QVariant>()},
                              [](const QVariantList& a) {
                                  TDDSet* data =
                                      qobject_cast<TDDSet*>(a.value(1).value<QObject*>());
                                  // The second argument must be a QObject that casts to TDDSet.
                                  // Anything else, including null, fails before any report work
                                  // starts.
                                  if (!data)
                                      throw HostError(QStringLiteral(
                                          "FRYazdir: ikinci parametre bir veri kümesi olmalı"));
                                  return hostCall([&] { RunFR3List(a.value(0).toString(), data); });
                              });
}

} // namespace

void RegisterReportScriptBindings()
{
    // The static flag makes repeated calls harmless, so registerOn is added to AddScriptBindings
    // only once.
    static bool done = false;
    if (done)
        return;
    done = true;
    AddScriptBindings(registerOn);
}
