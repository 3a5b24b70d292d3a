#pragma once

#include "comm/bus_job.h"

#include <memory>

#include <QString>

namespace vostrand::panel {

// A Long Bus job stepping `self` (one request a step) until its step() says it is done.
template <typename Stepper>
std::shared_ptr<comm::BusJob> steppedJob(std::shared_ptr<Stepper> self, const QString& name)
{
    auto job = std::make_shared<comm::BusJob>(comm::BusJob::Kind::Long, name);
    job->addLoop([self](comm::Bus& bus) { return self->step(bus); });
    return job;
}

} // namespace vostrand::panel
