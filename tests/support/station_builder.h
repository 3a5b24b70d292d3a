// Device and sensor records for tests, built by what matters to the test (link, protocol,
// channels, registers the device lacks) instead of field by field in every test.
#pragma once

#include "core/device_record.h"
#include "core/link_protocol.h"
#include "core/register_map.h"
#include "core/sensor_record.h"
#include "core/station.h"

#include <functional>
#include <gtest/gtest.h>
#include <optional>

#include <QString>

namespace vostrand::testing_support {

// One device record: address and channels first, then its link.
class DeviceBuilder
{
public:
    DeviceBuilder(const QString& netAdress, int channels)
    {
        m_record.Name = QStringLiteral("Печь");
        m_record.NetAdress = netAdress;
        m_record.Canals = static_cast<qint16>(channels);
    }

    // The math device: one formula channel per formula, no link.
    static DeviceBuilder math(int formulas)
    {
        DeviceBuilder builder(core::kMathNetAdress.toString(), formulas);
        builder.m_record.Name = QStringLiteral("Расчет");
        return builder;
    }

    DeviceBuilder& named(const QString& name)
    {
        m_record.Name = name;
        return *this;
    }
    // The protocol alone: a serial device on the line the Bus has selected.
    DeviceBuilder& speaking(core::LinkProtocol protocol)
    {
        m_record.setProtocol(protocol);
        return *this;
    }
    DeviceBuilder& overTcp(const QString& host, const QString& port,
                           core::LinkProtocol protocol = core::LinkProtocol::ModbusRtu)
    {
        m_record.YesRJ45 = true;
        m_record.IP = host;
        m_record.IPPort = port;
        m_record.setProtocol(protocol);
        return *this;
    }
    DeviceBuilder& overTcp(const QString& host, quint16 port,
                           core::LinkProtocol protocol = core::LinkProtocol::ModbusRtu)
    {
        return overTcp(host, QString::number(port), protocol);
    }
    DeviceBuilder& onSerial(const QString& port, int baudRate,
                            core::LinkProtocol protocol = core::LinkProtocol::ModbusRtu)
    {
        m_record.YesRJ45 = false;
        m_record.Port = port;
        m_record.BaudRate = QString::number(baudRate);
        m_record.setProtocol(protocol);
        return *this;
    }
    // The device has no such register: its entry is never addressed.
    DeviceBuilder& lacking(core::RegisterMap::Entry entry)
    {
        m_record.registers.set(entry, core::RegisterMap::kAbsent);
        return *this;
    }
    // Any other field.
    DeviceBuilder& with(const std::function<void(core::DeviceRecord&)>& change)
    {
        change(m_record);
        return *this;
    }

    const core::DeviceRecord& record() const { return m_record; }
    operator core::DeviceRecord() const { return m_record; }

private:
    core::DeviceRecord m_record;
};

// Fills a station's tables: devices, and for each the sensors of its channels.
class StationBuilder
{
public:
    // Called for each sensor with its channel (from 0) before it is added.
    using SensorChange = std::function<void(core::SensorRecord&, int channel)>;

    explicit StationBuilder(core::Station& station)
        : m_station(station)
    {}

    StationBuilder& device(const core::DeviceRecord& record)
    {
        if (!m_station.devices().append(record))
            ADD_FAILURE() << "the device table is full";
        m_lastDevice = m_station.devices().Devcount() - 1;
        return *this;
    }

    // One active sensor per channel of the device added last, named "Зона n", in °C.
    StationBuilder& sensors(const SensorChange& change = {})
    {
        if (!m_lastDevice) {
            ADD_FAILURE() << "sensors() before device()";
            return *this;
        }
        const core::DeviceRecord& device = m_station.devices().at(*m_lastDevice);
        for (int can = 0; can < device.Canals; ++can) {
            core::SensorRecord sensor;
            sensor.Name = QStringLiteral("Зона %1").arg(can + 1);
            sensor.Aktiv = true;
            sensor.Adr = device.NetAdress;
            sensor.Can = static_cast<qint16>(can);
            sensor.Ind = static_cast<qint16>(*m_lastDevice);
            sensor.Dimension = QStringLiteral("°C");
            if (change)
                change(sensor, can);
            if (!m_station.sensors().append(sensor))
                ADD_FAILURE() << "the sensor table is full";
        }
        return *this;
    }

private:
    core::Station& m_station;
    std::optional<int> m_lastDevice;
};

} // namespace vostrand::testing_support
