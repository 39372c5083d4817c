#include "usinocastel.h"

#include "base/Clock.h"
#include "base/Convert.h"
#include "base/Errors.h"
#include "base/Numbers.h"
#include "dTesviCore.h"

#include <QHash>
#include <array>
#include <cstring>
#include <span>

Tsinocastel *sinocastel = nullptr;

namespace {

// ---------------------------------------------------------------------------------------------
// Decode table. Labels begin with the short form of the code; numeric lines are the label, the
// value and the unit with nothing between them.

enum class Regla : quint8 { U8, S8, U16, S16, U32, F32, U16xK, S16xK };

struct Numerica {
    const char *codigo;
    const char *etiqueta;
    Regla regla;
    const char *unidad;
    double factor = 1;
};

// Service 01 parameters with a form of their own.
enum class Forma : quint8 {
    Crudo4,       // label + the first four hex characters as received
    Crudo8,       // label + all eight hex characters
    SoloEtiqueta, // the label alone
    Hex16,        // label + the little-endian word as four hex digits
    Combustible,  // fuel system 1 and 2 status
    Bancos2,      // oxygen sensors in two banks of four
    Bancos4,      // oxygen sensors in four banks of two
    SensorO2,     // A x 0.005 V, B %
    LambdaV,      // W1 x 0.0000305, W2 x 0.000122 V
    LambdaMA,     // W1 x 0.0000305, W2 x 0.00390625 mA
    Recorte,      // A %, B %
    Maximos,      // A, B V, C mA, D x 10 kPa
};

struct Especial {
    const char *codigo;
    const char *etiqueta;
    quint8 bytes;
    Forma forma;
};

// One byte, two bits from `bit` up, one text per value.
struct DosBits {
    const char *codigo;
    const char *etiqueta;
    quint8 bit;
    std::array<const char *, 4> textos;
};

// One byte, 0 or 1; other values leave the entry unchanged.
struct DosEstados {
    const char *codigo;
    const char *etiqueta;
    std::array<const char *, 2> textos;
};

struct ValorTexto {
    int valor;
    const char *texto;
};

// One byte masked, a text by value; `otro` for the values not listed (none: entry unchanged).
struct Lista {
    const char *codigo;
    const char *etiqueta;
    quint8 mascara;
    std::span<const ValorTexto> valores;
    const char *otro = nullptr;
};

const Numerica NUMERICAS[] = {
    {"2104", "04 Calculated engine load value: ", Regla::U8, "%"},
    {"2105", "05 Engine coolant temperature: ", Regla::S8, "°C"},
    {"2106", "06 Short term fuel % trim—Bank 1 and 3: ", Regla::U8, "%"},
    {"2107", "07 Long term fuel % trim—Bank 1 and 3: ", Regla::U8, "%"},
    {"2108", "08 Short term fuel % trim—Bank 2 and 4: ", Regla::U8, "%"},
    {"2109", "09 Long term fuel % trim—Bank 2 and 4: ", Regla::U8, "%"},
    {"210A", "0A Fuel Rail Pressure: ", Regla::U16, "kPa"},
    {"210B", "0B Intake manifold absolute pressure: ", Regla::U8, "kPa"},
    {"210C", "0C Engine RPM: ", Regla::U16, " round/min"},
    {"210D", "0D Vehicle speed: ", Regla::U8, "km/h"},
    {"210E", "0E Ignition Timing Advance for #1 Cylinder: ", Regla::S8, "°C"},
    {"210F", "0F Intake air temperature: ", Regla::S8, "°C"},
    {"2110", "10 Air Flow Rate from Mass Air Flow Sensor: ", Regla::U16, "g/s"},
    {"2111", "11 Absolute Throttle Position: ", Regla::U8, "%"},
    {"211F", "1F Run time since engine start: ", Regla::U16, "s"},
    {"2121", "21 Distance traveled with malfunction indicator lamp (MIL) on: ", Regla::U16, "km"},
    {"2122", "22 Fuel Rail Pressure (relative to manifold vacuum): ", Regla::U16, "kPa"},
    {"2123", "23 Fuel Rail Pressure: ", Regla::U16, "kPa"},
    {"212C", "2C Commanded EGR: ", Regla::U8, "%"},
    {"212D", "2D EGR Error: ", Regla::S8, "%"},
    {"212E", "2E Commanded evaporative purge: ", Regla::U8, "%"},
    {"212F", "2F Fuel Level Input: ", Regla::U8, "%"},
    {"2130", "30 Number of warm-ups since DTCs cleared: ", Regla::U8, ""},
    {"2131", "31 Distance traveled since codes cleared: ", Regla::U16, "Kms"},
    {"2132", "32 Evap. System Vapor Pressure: ", Regla::S16xK, "Pa", 0.25},
    {"2133", "33 Barometric pressure: ", Regla::U8, "kPa"},
    {"213C", "3C Catalyst Temperature Bank 1, Sensor 1: ", Regla::S16, "°C"},
    {"213D", "3D Catalyst Temperature Bank 1, Sensor 2: ", Regla::S16, "°C"},
    {"213E", "3E Catalyst Temperature Bank 2, Sensor 2: ", Regla::S16, "°C"},
    {"2142", "42 Control module voltage: ", Regla::U16xK, "V", 0.001},
    {"2143", "43 Absolute load value: ", Regla::U8, "%"},
    {"2144", "44 Fuel/Air Commanded Equivalence Ratio: ", Regla::U16xK, "", 0.0000305},
    {"2145", "45 Relative throttle position: ", Regla::U8, "%"},
    {"2146", "46 Ambient air temperature: ", Regla::S8, "°C"},
    {"2147", "47 Absolute throttle position B: ", Regla::U8, "%"},
    {"2148", "48 Absolute throttle position C: ", Regla::U8, "%"},
    {"2149", "49 Absolute pedal position D: ", Regla::U8, "%"},
    {"214A", "4A Absolute pedal position E: ", Regla::U8, "%"},
    {"214B", "4B Absolute pedal position F: ", Regla::U8, "%"},
    {"214C", "4C Commanded Throttle Actuator Control: ", Regla::U8, "%"},
    {"214D", "4D Time run with MIL on: ", Regla::U16, "min"},
    {"214E", "4E  Time since trouble codes cleared: ", Regla::U16, "min"},
    {"2150", "50  Maximum value for air flow rate from mass air flow sensor : ", Regla::U16, "g/s"},
    {"2152", "52 Alcohol Fuel Percentage: ", Regla::U8, "%"},
    {"2153", "53 Absolute Evap System Vapor Pressure: ", Regla::U16xK, "kPa", 0.005},
    {"2154", "54 Evap System Vapor Pressure: ", Regla::U16, "Pa"},
    {"2159", "59 Fuel rail pressure (absolute): ", Regla::U16, "kPa"},
    {"215A", "5A Relative Accelerator Pedal Position: ", Regla::U8, "%"},
    {"005C", "C05C Engine Percent Load At Current Speed: ", Regla::U8, "%"},
    {"10D0", "C10D0 Entry Assist Position/Deployment: ", Regla::U8, "%"},
    {"1110", "C1110 Engine Oil Level Remote Reservoir: ", Regla::U8, "%"},
    {"11A0", "C11A0 Estimated Percent Fan Speed: ", Regla::U8, "%"},
    {"11B0", "C11B0 Percent Exhaust Gas Recirculation Valve #1 Position: ", Regla::U8, "%"},
    {"11C0", "C11C0 Percent Accelerator Position #3: ", Regla::U8, "%"},
    {"11D0", "C11D0 Percent Accelerator Position #2: ", Regla::U8, "%"},
    {"11F0", "C11F0 Transmission Range Position: ", Regla::U8, "%"},
    {"1200", "C1200 Transmission Splitter Position: ", Regla::U8, "%"},
    {"1210", "C1210 Clutch Cylinder Position: ", Regla::U8, "%"},
    {"1240", "C1240 Clutch Plates Wear Condition: ", Regla::U8, "%"},
    {"1260", "C1260 Second Fuel Level (Right Side): ", Regla::U8, "%"},
    {"1330", "C1330 Throttle Position: ", Regla::U8, "%"},
    {"1350", "C1350 Transmission Synchronizer Clutch Value: ", Regla::U8, "%"},
    {"1360", "C1360 Transmission Synchronizer Brake Value: ", Regla::U8, "%"},
    {"13B0", "C13B0 Shift Finger Gear Position: ", Regla::U8, "%"},
    {"13C0", "C13C0 Shift Finger Rail Position: ", Regla::U8, "%"},
    {"1440", "C1440 Torque Limiting Factor: ", Regla::U8, "%"},
    {"1480", "C1480 Blower Bypass Valve Position: ", Regla::U8, "%"},
    {"15B0", "C15B0 Percent Accelerator Pedal Position: ", Regla::U8, "%"},
    {"15C0", "C15C0 Percent Engine Load: ", Regla::U8, "%"},
    {"1600", "C1600 Fuel Level: ", Regla::U8, "%"},
    {"1620", "C1620 Engine Oil Level: ", Regla::U8, "%"},
    {"16F0", "C16F0 Coolant Level: ", Regla::U8, "%"},
    {"17A0", "C17A0 Engine Retarder Percent: ", Regla::U8, "%"},
    {"17C0", "C17C0 Transmission Oil Level: ", Regla::U8, "%"},
    {"14A0", "C14A0 Maximum Road Speed Limit: ", Regla::U8, "Km/h"},
    {"1500", "C1500 Washer Fluid Level: ", Regla::U8, "Km/h"},
    {"1540", "C1540 Road Speed: ", Regla::U8, "Km/h"},
    {"1560", "C1560 Cruise Control Set Speed: ", Regla::U8, "Km/h"},
    {"1570", "C1570 Cruise Control High Set Limit Speed: ", Regla::U8, "Km/h"},
    {"1580", "C1580 Cruise Control Low Set Limit Speed: ", Regla::U8, "Km/h"},
    {"0051", "C051 Engine Particulate Trap Inlet Pressure: ", Regla::U8, "kPa"},
    {"1300", "C1300 Extended Range Barometric Pressure: ", Regla::U8, "kPa"},
    {"1660", "C1660 Boost Pressure: ", Regla::U8, "kPa"},
    {"16C0", "C16C0 Barometric Pressure: ", Regla::U8, "kPa"},
    {"16D0", "C16D0 Coolant Pressure: ", Regla::U8, "kPa"},
    {"1810", "C1810 Injector Metering Rail #2 Pressure: ", Regla::U8, "kPa"},
    {"1180", "C1180 Generator Coolant Temperature: ", Regla::U8, "F"},
    {"1340", "C1340 Engine Intercooler Temperature: ", Regla::U8, "F"},
    {"14F0", "C14F0 Road Surface Temperature: ", Regla::U8, "F"},
    {"1690", "C1690 Intake Manifold Temperature: ", Regla::U8, "F"},
    {"16E0", "C16E0 Engine Coolant Temperature: ", Regla::U8, "F"},
    {"1FC1", "C1FC1 Date-Day: ", Regla::U8, "day"},
    {"1FD4", "C1FD4 Elapsed Time-Days: ", Regla::U8, "day"},
    {"1FB3", "C1FB3 Clock-Hours: ", Regla::U8, "h"},
    {"1FD3", "C1FD3 Elapsed Time-Hours: ", Regla::U8, "h"},
    {"0054", "C054 Wheel-Based Vehicle Speed: ", Regla::U8, "km/h"},
    {"0056", "C056 Cruise Control Set Speed: ", Regla::U8, "km/h"},
    {"1270", "C1270 Tire Pressure Check Interval: ", Regla::U8, "min"},
    {"1FD2", "C1FD2 Elapsed Time-Minutes: ", Regla::U8, "min"},
    {"1FB1", "C1FB1 Clock-Seconds: ", Regla::U8, "s"},
    {"1FD1", "C1FD1 Elapsed Time-Seconds: ", Regla::U8, "s"},
    {"05CB", "C5CB Source Address of Controlling Device for Engine Control: ", Regla::U8, ""},
    {"0392", "C392 Service Distance: ", Regla::U8, "Kms"},
    {"1FB2", "C1FB2 Clock-Minutes: ", Regla::U8, "Min"},
    {"1FC2", "C1FC2 Date-Month: ", Regla::U8, "Month"},
    {"15D0", "C15D0 Output Torque: ", Regla::U8, "N.m"},
    {"1FC3", "C1FC3 Date-Year: ", Regla::U8, "year"},
    {"0200", "C200 Drivers Demand Engine - Percent Torque: ", Regla::S8, "%"},
    {"0201", "C201 Actual Engine - Percent Torque: ", Regla::S8, "%"},
    {"0980", "C980 Engine Demand - Percent Torque: ", Regla::S8, "%"},
    {"17D0", "C17D0 Transmission Oil Level High/Low: ", Regla::S8, "L"},
    {"1650", "C1650 Crankcase Pressure: ", Regla::S8, "kPa"},
    {"006E", "C06E Engine Coolant Temperature: ", Regla::S8, "°C"},
    {"11E0", "C11E0 Crankcase Blow-by Pressure: ", Regla::S8, " kPa"},
    {"00BE", "C0BE Engine Speed: ", Regla::U16, "rpm"},
    {"1710", "C1710 Governor Droop: ", Regla::U16, "rpm"},
    {"1A00", "C1A00 Main Shaft Speed: ", Regla::U16, "rpm"},
    {"1A10", "C1A10 Input Shaft Speed: ", Regla::U16, "rpm"},
    {"1BA0", "C1BA0 Power Takeoff Speed: ", Regla::U16, "rpm"},
    {"1BB0", "C1BB0 Power Takeoff Set Speed: ", Regla::U16, "rpm"},
    {"1BC0", "C1BC0 Idle Engine Speed: ", Regla::U16, "rpm"},
    {"1BD0", "C1BD0 Rated Engine Speed: ", Regla::U16, "rpm"},
    {"1BE0", "C1BE0 Engine Speed: ", Regla::U16, "rpm"},
    {"1BF0", "C1BF0 Transmission Output Shaft Speed: ", Regla::U16, "rpm"},
    {"0064", "C064 Engine Oil Pressure: ", Regla::U16, "kPa"},
    {"005E", "C05E Engine Fuel Delivery Pressure: ", Regla::U16, "kPa"},
    {"006D", "C06D Engine Coolant Pressure: ", Regla::U16, "kPa"},
    {"0066", "C066 Engine Intake Manifold #1 Pressure: ", Regla::U16, "kPa"},
    {"10F0", "C10F0 Fuel Supply Pump Inlet Pressure: ", Regla::U16, "kPa"},
    {"1100", "C1100 Suction Side Fuel Filter Differential Pressure: ", Regla::U16, "kPa"},
    {"1140", "C1140 Extended Range Engine Coolant Pressure: ", Regla::U16, "kPa"},
    {"16A0", "C16A0 Air Inlet Pressure: ", Regla::U16, "kPa"},
    {"17E0", "C17E0 Transmission Filter Differential Pressure: ", Regla::U16, "kPa"},
    {"14B0", "C14B0 Steering Axle Temperature: ", Regla::U16, "F"},
    {"14D0", "C14D0 Forward Rear Drive Axle Temperature: ", Regla::U16, "F"},
    {"14E0", "C14E0 Rear Rear Drive Axle Temperature: ", Regla::U16, "F"},
    {"1780", "C1780 Hidraulic Retarder Oil Temperature: ", Regla::U16, "F"},
    {"1D20", "C1D20 Tire Temperature (by sequence number): ", Regla::U16, "F"},
    {"0C4F", "CC4F Number of Warm-Ups Since DTC Cleared: ", Regla::U16, ""},
    {"1980", "C1980 Number of ECU Resets: ", Regla::U16, ""},
    {"9FFE", "C9FFE One DTC: ", Regla::U16, ""},
    {"00BA", "C0BA Power Takeoff Speed: ", Regla::U16, "Rpm/min"},
    {"0203", "C203 Engine's Desired Operating Speed: ", Regla::U16, "Rpm/min"},
    {"00A1", "C0A1 Transmission Input Shaft Speed: ", Regla::U16, "Rpm/min"},
    {"1D30", "C1D30 Tire Pressure (by sequence number): ", Regla::U16, "Kpa"},
    {"1D40", "C1D40 Tire Pressure Target(by sequence number): ", Regla::U16, "Kpa"},
    {"0BFD", "CBFD Distance Traveled while MIL is activated: ", Regla::U16, "kms"},
    {"0C47", "CC47 Distance Since Diagnostic Trouble Codes Cleared: ", Regla::U16, "kms"},
    {"0C48", "CC48 Minutes Run by Engine While MIL activated: ", Regla::U16, "min"},
    {"0C49", "CC49 Time Since DTCs Cleared: ", Regla::U16, "min"},
    {"1A60", "C1A60 Rated Engine Power: ", Regla::U16, "kW"},
    {"0C4E", "CC4E Time Since Engine Start: ", Regla::U16, "sec"},
    {"15A0", "C15A0 Power Takeoff Oil Temperature: ", Regla::U16, "°F"},
    {"00AE", "C0AE Engine Fuel Temperature 1: ", Regla::S16, "°C"},
    {"00AF", "C0AF Engine Oil Temperature 1: ", Regla::S16, "°C"},
    {"00B0", "C0B0 Engine Turbocharger Oil Temperature: ", Regla::S16, "°C"},
    {"0034", "C034 Engine Intercooler Temperature: ", Regla::S16, "°C"},
    {"0069", "C069 Engine Intake Manifold 1 Temperature: ", Regla::S16, "°C"},
    {"00AD", "C0AD Engine Exhaust Gas Temperature: ", Regla::S16, "°C"},
    {"0065", "C065 Engine Crankcase Pressure: ", Regla::S16, "kPa"},
    {"059C", "C59C Engine Actual Ingnition Timing: ", Regla::S16, "°"},
    {"1120", "C1120 Extended Range Fuel Pressure: ", Regla::U32, "kPa"},
    {"1130", "C1130 Extended Range Engine Oil Pressure: ", Regla::U32, "kPa"},
    {"12E0", "C12E0 Vehicle Wet Tank Pressure: ", Regla::U32, "kPa"},
    {"1490", "C1490 Auxiliar Water Pump Pressure: ", Regla::U32, "kPa"},
    {"14C0", "C14C0 Axle #1 Lift Air Pressure: ", Regla::U32, "kPa"},
    {"1520", "C1520 Air Start Pressure: ", Regla::U32, "kPa"},
    {"15E0", "C15E0 Fuel Delivery Pressure: ", Regla::U32, "kPa"},
    {"1B20", "C1B20 Front Axle Weight: ", Regla::U32, "N"},
    {"1B30", "C1B30 Rear Axle Weight: ", Regla::U32, "N"},
    {"1B40", "C1B40 Trailer Weight: ", Regla::U32, "N"},
    {"1B50", "C1B50 Cargo Weight: ", Regla::U32, "N"},
    {"1E50", "C1E50 Total Fuel Used (Natural Gas): ", Regla::U32, "Kg"},
    {"1E60", "C1E60 Total Idle Fuel Used (Natural Gas): ", Regla::U32, "Kg"},
    {"1E70", "C1E70 Trip Fuel (Natural Gas): ", Regla::U32, "Kg"},
    {"00F9", "C0F9 Engine Total Revolutions: ", Regla::U32, "1000 rounds"},
    {"1EC0", "C1EC0 Total Idle Fuel Used: ", Regla::U32, "L"},
    {"1EB0", "C1EB0 Total Idle Hours: ", Regla::U32, "h"},
    {"1E40", "C1E40 Speed Sensor Calibration: ", Regla::U32, "ppkm"},
    {"1F90", "C1F90 Total Engine Revolutions: ", Regla::U32, "r"},
    {"1670", "C1670 Turbo Speed: ", Regla::U32, "rpm"},
    {"0016", "C016 Engine Extended Crankcase Blow-by Pressure: ", Regla::F32, "kPa"},
    {"006B", "C06B Engine Air Filter 1 Differential Pressure: ", Regla::F32, "kPa"},
    {"0070", "C070 Engine Coolant Filter Differential Pressure: ", Regla::F32, "kPa"},
    {"1160", "C1160 Extended Crankcase Blow-by-Pressure: ", Regla::F32, "kPa"},
    {"1170", "C1170 Generator Oil Pressure: ", Regla::F32, "kPa"},
    {"1250", "C1250 Transmission Tank Air Pressure: ", Regla::F32, "kPa"},
    {"1510", "C1510 Particulate Trap Inlet Pressure: ", Regla::F32, "kPa"},
    {"15F0", "C15F0 Fuel Filter Differential Pressure: ", Regla::F32, "kPa"},
    {"1630", "C1630 Engine Oil Filter Differential Pressure: ", Regla::F32, "kPa"},
    {"1640", "C1640 Engine Oil Pressure: ", Regla::F32, "kPa"},
    {"1680", "C1680 Turbo Oil Pressure: ", Regla::F32, "kPa"},
    {"16B0", "C16B0 Air Filter Differential Pressure: ", Regla::F32, "kPa"},
    {"1700", "C1700 Coolant Filter Differential Pressure: ", Regla::F32, "kPa"},
    {"1740", "C1740 Brake Application Pressure: ", Regla::F32, "kPa"},
    {"1750", "C1750 Brake Primary Pressure: ", Regla::F32, "kPa"},
    {"1760", "C1760 Brake Secondary Pressure: ", Regla::F32, "kPa"},
    {"1770", "C1770 Hidraulic Retarder Pressure: ", Regla::F32, "kPa"},
    {"17B0", "C17B0 Clutch Pressure: ", Regla::F32, "kPa"},
    {"17F0", "C17F0 Transmission Oil Pressure: ", Regla::F32, "kPa"},
    {"1830", "C1830 Exhaust Back Pressure: ", Regla::F32, "kPa"},
    {"1870", "C1870 Extended Range Fuel Delivery Pressure (Absolute): ", Regla::F32, "kPa"},
    {"1880", "C1880 Auxiliary Vacuum Pressure Reading: ", Regla::F32, "kPa"},
    {"1890", "C1890 Auxiliary Gage Pressure Reading #1: ", Regla::F32, "kPa"},
    {"18A0", "C18A0 Auxiliary Absolute Pressure Reading: ", Regla::F32, "kPa"},
    {"18D0", "C18D0 Trailer #1, Tag #1, or Push Channel #1 Tire Pressure Target: ", Regla::F32, "kPa"},
    {"18E0", "C18E0 Drive Channel Tire Pressure Target: ", Regla::F32, "kPa"},
    {"18F0", "C18F0 Steer Channel Tire Pressure Target: ", Regla::F32, "kPa"},
    {"1900", "C1900 Trailer #1, Tag #1, or Push Channel #1 Tire Pressure: ", Regla::F32, "kPa"},
    {"1910", "C1910 Drive Channel Tire Pressure: ", Regla::F32, "kPa"},
    {"1920", "C1920 Steer Channel Tire Pressure: ", Regla::F32, "kPa"},
    {"1990", "C1990 Crankcase Pressure: ", Regla::F32, "kPa"},
    {"19C0", "C19C0 Injector Timing Rail Pressure: ", Regla::F32, "kPa"},
    {"19D0", "C19D0 Injector Metering Rail Pressure: ", Regla::F32, "kPa"},
    {"19F0", "C19F0 Gas Supply Pressure: ", Regla::F32, "kPa"},
    {"1150", "C1150 Engine ECU Temperature: ", Regla::F32, "F"},
    {"1A90", "C1A90 Cargo Ambient Temperature: ", Regla::F32, "F"},
    {"1AA0", "C1AA0 Cab Interior Temperature: ", Regla::F32, "F"},
    {"1AB0", "C1AB0 Ambient Air Temperature: ", Regla::F32, "F"},
    {"1AC0", "C1AC0 Air Inlet Temperature: ", Regla::F32, "F"},
    {"1AD0", "C1AD0 Exhaust Gas Temperature: ", Regla::F32, "F"},
    {"1AE0", "C1AE0 Fuel Temperature: ", Regla::F32, "F"},
    {"1AF0", "C1AF0 Engine Oil Temperature: ", Regla::F32, "F"},
    {"1B00", "C1B00 Turbo Oil Temperature: ", Regla::F32, "F"},
    {"1B10", "C1B10 Transmission #1 Oil Temperature: ", Regla::F32, "F"},
    {"005B", "C05B Accelerator Pedar Position: ", Regla::F32, "%"},
    {"0060", "C060 Fuel Level: ", Regla::F32, "%"},
    {"03CE", "C3CE Remote AcceleratorPedal Position: ", Regla::F32, "%"},
    {"001D", "C01D Accelerator Pedal Position 2: ", Regla::F32, "%"},
    {"0D1D", "CD1D Actual Maximum Available Engine - Percent Torque: ", Regla::F32, "%"},
    {"046E", "C46E Engine Intercooler Thermostat Opening: ", Regla::F32, "%"},
    {"0062", "C062 Engine Oil Level: ", Regla::F32, "%"},
    {"006F", "C06F Engine Coolant Level: ", Regla::F32, "%"},
    {"0209", "C209 Brake Pedal Position: ", Regla::F32, "%"},
    {"00FA", "C0FA Engine Total Fuel Used: ", Regla::F32, "L"},
    {"00EC", "C0EC Engine total idling fuel consumption: ", Regla::F32, "L"},
    {"03E9", "C3E9 Use of fuel-driven trip: ", Regla::F32, "L"},
    {"03EA", "C3EA Mobile trip for fuel power output: ", Regla::F32, "L"},
    {"03EB", "C3EB Trip Power output apparatus non-working fuel consumption: ", Regla::F32, "L"},
    {"03EC", "C3EC Trip idle fuel consumption: ", Regla::F32, "L"},
    {"03ED", "C3ED Cruise trip fuel consumption: ", Regla::F32, "L"},
    {"1B60", "C1B60 Trip Fuel: ", Regla::F32, "L"},
    {"1FA0", "C1FA0 Total Fuel Used: ", Regla::F32, "L"},
    {"00B8", "C0B8 Engine Instantaneous fuel consumption: ", Regla::F32, "Km/L"},
    {"00B9", "C0B9 Engine average fuel consumption: ", Regla::F32, "Km/L"},
    {"03EE", "C3EE Trip economy fuel consumption: ", Regla::F32, "Km/L"},
    {"0404", "C404 The total fuel consumption of the engine power output: ", Regla::F32, "Km/L"},
    {"00F5", "C0F5 Total Vehicle Distance: ", Regla::F32, "Kms"},
    {"0395", "C395 High Resolution Total Vehicle Distance: ", Regla::F32, "Kms"},
    {"0396", "C396 High Resolution Trip Distance: ", Regla::F32, "Kms"},
    {"00F4", "C0F4 Trip Distance: ", Regla::F32, "Kms"},
    {"00F7", "C0F7 Engine Total Hours of Operation: ", Regla::F32, "h"},
    {"1F60", "C1F60 Total Vehicle Hours: ", Regla::F32, "h"},
    {"1F70", "C1F70 Total Engine Hours: ", Regla::F32, "h"},
    {"1F80", "C1F80 Total PTO Hours: ", Regla::F32, "h"},
    {"10E0", "C10E0 Entry Assist Motor Current: ", Regla::F32, "A"},
    {"1720", "C1720 Net Battery Current: ", Regla::F32, "A"},
    {"1730", "C1730 Alternator Current: ", Regla::F32, "A"},
    {"19E0", "C19E0 Battery Potential (Voltage)-Switched: ", Regla::F32, "V"},
    {"1A70", "C1A70 Alternator Potential (Voltage): ", Regla::F32, "V"},
    {"1A80", "C1A80 Battery Potential (Voltage): ", Regla::F32, "V"},
    {"1850", "C1850 Average Fuel Rate: ", Regla::F32, "L/s"},
    {"1B70", "C1B70 Fuel Rate (Instantaneous): ", Regla::F32, "L/s"},
    {"1F40", "C1F40 Trip Distance: ", Regla::F32, "km"},
    {"1F50", "C1F50 Total Vehicle Distance: ", Regla::F32, "km"},
    {"1B80", "C1B80 Instantaneous Fuel Economy: ", Regla::F32, "km/L"},
    {"1B90", "C1B90 Average Fuel Economy: ", Regla::F32, "km/L"},
    {"1930", "C1930 Average Fuel Economy (Natural Gas): ", Regla::F32, "km/kg"},
    {"1940", "C1940 Instantaneous Fuel Economy (Natural Gas): ", Regla::F32, "km/kg"},
    {"0664", "C664 Engine Intake Manifold 1 Air Temperature (High Resolution): ", Regla::F32, "°C"},
    {"0665", "C665 Engine Coolant Temperature (High Resolution): ", Regla::F32, "°C"},
    {"0084", "C084 Engine Inlet Air Mass Flow Rate: ", Regla::F32, "Kg/h"},
    {"00B7", "C0B7 Engine Fuel Rate: ", Regla::F32, "L/H"},
    {"0405", "C405 Trip average fuel consumption: ", Regla::F32, "L/h"},
    {"1A40", "C1A40 Injection Control Pressure: ", Regla::F32, "Mpa"},
    {"1820", "C1820 Power Specific Fuel Economy: ", Regla::F32, "kW-h/L"},
    {"1950", "C1950 Mass Flow Rate (Natural Gas): ", Regla::F32, "kg/h"},
    {"1840", "C1840 Mass Air Flow: ", Regla::F32, "kg/min"},
    {"1A50", "C1A50 Compass Bearing: ", Regla::F32, "°"},
};

const Especial ESPECIALES[] = {
    {"2100", "00 Raw data: ", 4, Forma::Crudo4},
    {"2101", "01 Monitor status since DTCs cleared: ", 4, Forma::Crudo4},
    {"2102", "02 DTC that caused required freeze frame data storage: ", 2, Forma::Hex16},
    {"2103", "03 Fuel System 1 Status: ", 2, Forma::Combustible},
    {"2113", "13 Location of Oxygen Sensors: ", 1, Forma::Bancos2},
    {"2114", "14 Bank 1, Sensor 1 Oxygen sensor voltage, Short term fuel trim: ", 2, Forma::SensorO2},
    {"2115", "15 Bank 1, Sensor 2 Oxygen sensor voltage, Short term fuel trim: ", 2, Forma::SensorO2},
    {"2116", "16 Bank 1, Sensor 3 Oxygen sensor voltage, Short term fuel trim: ", 2, Forma::SensorO2},
    {"2117", "17 Bank 1, Sensor 4 Oxygen sensor voltage, Short term fuel trim: ", 2, Forma::SensorO2},
    {"2118", "18 Bank 2, Sensor 1 Oxygen sensor voltage, Short term fuel trim: ", 2, Forma::SensorO2},
    {"2119", "19 Bank 2, Sensor 2 Oxygen sensor voltage, Short term fuel trim: ", 2, Forma::SensorO2},
    {"211A", "1A Bank 2, Sensor 3 Oxygen sensor voltage, Short term fuel trim: ", 2, Forma::SensorO2},
    {"211B", "1B Bank 2, Sensor 4 Oxygen sensor voltage, Short term fuel trim: ", 2, Forma::SensorO2},
    {"211D", "1D Location of Oxygen Sensors: ", 1, Forma::Bancos4},
    {"2120", "20 Raw data", 4, Forma::SoloEtiqueta},
    {"2124", "24 Linear or the equivalence ratio of broadband oxygen sensor (lambda) and voltage (B1S1): ", 4, Forma::LambdaV},
    {"2125", "25 Linear or the equivalence ratio of broadband oxygen sensor (lambda) and voltage (B1S2): ", 4, Forma::LambdaV},
    {"2126", "26 Linear or the equivalence ratio of broadband oxygen sensor (lambda) and voltage (B2S1): ", 4, Forma::LambdaV},
    {"2127", "27 Linear or the equivalence ratio of broadband oxygen sensor (lambda) and voltage (B2S2): ", 4, Forma::LambdaV},
    {"2128", "28 Linear or the equivalence ratio of broadband oxygen sensor (lambda) and voltage (B3S1): ", 4, Forma::LambdaV},
    {"2129", "29 Linear or the equivalence ratio of broadband oxygen sensor (lambda) and voltage (B3S2): ", 4, Forma::LambdaV},
    {"212A", "2A Linear or the equivalence ratio of broadband oxygen sensor (lambda) and voltage (B4S1): ", 4, Forma::LambdaV},
    {"212B", "2B Linear or the equivalence ratio of broadband oxygen sensor (lambda) and voltage (B4S2): ", 4, Forma::LambdaV},
    {"2134", "34 Linear or the equivalence ratio of broadband oxygen sensor (lambda) and voltage (B1S1): ", 4, Forma::LambdaMA},
    {"2135", "35 Linear or the equivalence ratio of broadband oxygen sensor (lambda) and voltage (B1S2): ", 4, Forma::LambdaMA},
    {"2136", "36 Linear or the equivalence ratio of broadband oxygen sensor (lambda) and voltage (B2S1): ", 4, Forma::LambdaMA},
    {"2137", "37 Linear or the equivalence ratio of broadband oxygen sensor (lambda) and voltage (B2S2): ", 4, Forma::LambdaMA},
    {"2138", "38 Linear or the equivalence ratio of broadband oxygen sensor (lambda) and voltage (B3S1): ", 4, Forma::LambdaMA},
    {"2139", "39 Linear or the equivalence ratio of broadband oxygen sensor (lambda) and voltage (B3S2): ", 4, Forma::LambdaMA},
    {"213A", "3A Linear or the equivalence ratio of broadband oxygen sensor (lambda) and voltage (B4S1): ", 4, Forma::LambdaMA},
    {"213B", "3B Linear or the equivalence ratio of broadband oxygen sensor (lambda) and voltage (B4S1): ", 4, Forma::LambdaMA},
    {"2140", "40 Raw data", 4, Forma::SoloEtiqueta},
    {"2141", "41 Monitor status this drive cycle: ", 4, Forma::Crudo8},
    {"214F", "4F Maximum value for equivalence ratio, oxygen sensor voltage, oxygen sensor current, and intake manifold absolute pressure: ", 4, Forma::Maximos},
    {"2155", "55 Short Term Sec. O2 Sensor Fuel Trim-Bank1 and Bank3: ", 2, Forma::Recorte},
    {"2156", "56 Long Term Sec. O2 Sensor Fuel Trim-Bank1 and Bank3: ", 2, Forma::Recorte},
    {"2157", "57 Short Term Sec. O2 Sensor Fuel Trim-Bank2 and Bank2: ", 2, Forma::Recorte},
    {"2158", "58 Long Term Sec. O2 Sensor Fuel Trim-Bank2 and Bank4: ", 2, Forma::Recorte},
};

const DosBits DOS_BITS[] = {
    {"0253", "C253 Cruise Control Enable Switch: ", 0, {"Stop", "Enable", "Error", "Invalid"}},
    {"0255", "C255 Brake Switch: ", 4, {"Brake pedal released", "Brake pedal depressed", "Error", "Not available"}},
    {"0256", "C256 Clutch Switch: ", 6, {"Clutch pedal released", "Clutch pedal depressed", "Error", "Not available"}},
    {"022E", "C22E Accelerator Pedal 1 Low Idle Switch: ", 0, {"Not in low condition", "In low idle condition", "Error", "Not available"}},
    {"022F", "C22F Accelerator Pedal Kickdown Switch: ", 2, {"Passive", "Active", "Error", "Not available"}},
    {"059D", "C59D Road Speed Limit Status: ", 4, {"Active", "Not Active", "Error", "Not available"}},
    {"0B9A", "CB9A Accelerator Pedal 2 Low Idle Switch: ", 6, {"Not in low condition", "In low idle condition", "Error", "Not available"}},
    {"0BA3", "CBA3 Vehicle Acceleration Rate Limit Status: ", 0, {"Not active", "Active", "Error", "Not available"}},
    {"0045", "C045 Two Speed Axle Switch: ", 0, {"Low speed range", "High speed range", "Error", "Not available"}},
    {"0046", "C046 Parking Brake Switch: ", 2, {"Not set", "Set", "Error", "Not available"}},
    {"0661", "C661 Cruise Control Pause Switch: ", 4, {"Off", "On", "Error", "Not available"}},
    {"0254", "C254 Cruise Control Enable Switch: ", 2, {"Disabled", "Enabled", "Error", "Not available"}},
    {"0257", "C257 Cruise Control Set Switch: ", 0, {"Activator not in the position set", "Activator in position set", "Error", "Not available"}},
    {"0258", "C258 Cruise Control Coast (Decelerate) Switch: ", 2, {"Activator not in the position coast", "Activator in position coast", "Error", "Not available"}},
    {"0259", "C259 Cruise Control Resume Switch: ", 4, {"Activator not in the position resume", "Activator in position resume", "Error", "Not available"}},
    {"025A", "C25A Cruise Control Accelerate Switch: ", 6, {"Activator not in the position accelerate", "Activator in position accelerate", "Error", "Not available"}},
    {"03C8", "C3C8 Engine Idle Increment Switch: ", 0, {"Off", "On", "Error", "Not available"}},
    {"03C7", "C3C7 Engine Idle Decrement Switch: ", 2, {"Off", "On", "Error", "Not available"}},
    {"03C6", "C3C6 Engine Test Mode Switch: ", 4, {"Off", "On", "Error", "Not available"}},
    {"04D5", "C4D5 Engine Shutdown Override Switch: ", 6, {"Off", "On", "Error", "Not available"}},
    {"1081", "C1081 Brake System Air Pressure Low Warning Switch Status-Emergency reservoir: ", 6, {"Off/Normal", "On/Warning", "Error condition", "Not available"}},
    {"1082", "C1082 Brake System Air Pressure Low Warning Switch Status-Service reservoir: ", 6, {"Off/Normal", "On/Warning", "Error condition", "Not available"}},
    {"1083", "C1083 Brake System Air Pressure Low Warning Switch Status-Secondary reservoir: ", 6, {"Off/Normal", "On/Warning", "Error condition", "Not available"}},
    {"1084", "C1084 Brake System Air Pressure Low Warning Switch Status-Primary reservoir: ", 6, {"Off/Normal", "On/Warning", "Error condition", "Not available"}},
    {"1091", "C1091 Axle Lift Status-Axle lift position: ", 6, {"Down", "Up", "Error condition", "Not available"}},
    {"1092", "C1092 Axle Lift Status-Axle lift Switch Status: ", 6, {"Off", "On", "Error condition", "Not available"}},
    {"10A1", "C10A1 Axle Slider Status-Axle Slider Lock Status: ", 6, {"Unlocked", "Locked", "Error condition", "Not available"}},
    {"10A2", "C10A2 Axle Slider Status-Axle Slider Lock Switch Status: ", 6, {"Off", "On", "Error condition", "Not available"}},
    {"1191", "C1191 Air Conditioner System Status #2-Compressor discharge side: ", 6, {"Not at high pressure", "Is at high pressure", "Error", "Not available/not applicable"}},
    {"1192", "C1192 Air Conditioner System Status #2-Compressor discharge side: ", 6, {"Not at very high pressure", "Is at very high pressure", "Error", "Not available/not applicable"}},
    {"1193", "C1193 Air Conditioner System Status #2-Compressor suction side: ", 6, {"Not at low pressure", "Is at low pressure", "Error", "Not available/not applicable"}},
    {"1194", "C1194 Air Conditioner System Status #2-Evaporator temperature: ", 6, {"Evaporator thermostat signal is above the low temperature set point", "Evaporator thermostat signal is below the low temperature set point", "Error", "Not available/not applicable"}},
    {"1221", "C1221 Clutch Cylinder Actuator Status-Coarse engagement actuator status: ", 6, {"Off", "On", "Error condition", "Not available"}},
    {"1222", "C1222 Clutch Cylinder Actuator Status-Fine engagement actuator status: ", 6, {"Off", "On", "Error condition", "Not available"}},
    {"1223", "C1223 Clutch Cylinder Actuator Status-Coarse disengagement actuator status: ", 6, {"Off", "On", "Error condition", "Not available"}},
    {"1224", "C1224 Clutch Cylinder Actuator Status-Fine disengagement actuator status: ", 6, {"Off", "On", "Error condition", "Not available"}},
    {"1231", "C1231 Shift Finger Actuator Status #2-Gear actuator #3 status: ", 6, {"Off", "On", "Error condition", "Not available"}},
    {"1232", "C1232 Shift Finger Actuator Status #2-Rail actuator #3 status: ", 6, {"Off", "On", "Error condition", "Not available"}},
    {"1282", "C1282 Engine Retarder Switches Status-Engine retarder switch: ", 6, {"Off", "On", "Error", "Not available"}},
};

const DosEstados DOS_ESTADOS[] = {
    {"1450", "C1450 Two Speed Axle Switch Satatus: ", {"High range is commanded", "Low range is commanded"}},
    {"1460", "C1460 Parking Brake Switch Satatus: ", {"Active", "Inactive"}},
    {"1471", "C1471 Idle Shutdown Timer Status: ", {"Active", "Inactive"}},
    {"1472", "C1472 Idle Shutdown Timer Function: ", {"Enabled in Calibration", "Disabled in Calibration"}},
    {"1473", "C1473 Idle Shutdown Timer Override: ", {"Active", "Inactive"}},
    {"1474", "C1474 Engine has shutdown by idle timer: ", {"Yes", "No"}},
    {"1475", "C1475 Idle Shutdown Timer Status-Driver Alert Mode: ", {"Active", "Inactive"}},
    {"1530", "C1530 Road Speed Limit Status: ", {"Active", "Not active"}},
    {"1551", "C1551 Cruise Control Status-Cruise Mode: ", {"Active", "Not active"}},
    {"1552", "C1552 Cruise Control Status-Clutch Switch: ", {"On", "Off"}},
    {"1553", "C1553 Cruise Control Status-Brake Switch: ", {"On", "Off"}},
    {"1554", "C1554 Cruise Control Status-Accel Switch: ", {"On", "Off"}},
    {"1555", "C1555 Cruise Control Status-Resume Switch: ", {"On", "Off"}},
    {"1556", "C1556 Cruise Control Status-Coast Switch: ", {"On", "Off"}},
    {"1557", "C1557 Cruise Control Status-Set Switch: ", {"On", "Off"}},
    {"1558", "C1558 Cruise Control Status-Cruise Control Switch: ", {"On", "Off"}},
    {"1591", "C1591 Power Takeoff Status-PTO Mode: ", {"Active", "Not active"}},
    {"1592", "C1592 Power Takeoff Status-Clutch Switch: ", {"On", "Off"}},
    {"1593", "C1593 Power Takeoff Status-Brake Switch: ", {"On", "Off"}},
    {"1594", "C1594 Power Takeoff Status-Accel Switch: ", {"On", "Off"}},
    {"1595", "C1595 Power Takeoff Status-Resume Switch: ", {"On", "Off"}},
    {"1596", "C1596 Power Takeoff Status-Coast Switch: ", {"On", "Off"}},
    {"1597", "C1597 Power Takeoff Status-Set Switch: ", {"On", "Off"}},
    {"1598", "C1598 Power Takeoff Status-PTO Control Switch: ", {"On", "Off"}},
    {"1610", "C1610 Water in Fuel Indicator: ", {"Yes", "No"}},
    {"1791", "C1791 Engine Retarder Status: ", {"On", "Off"}},
    {"1792", "C1792 Engine Retarder Status-8 cylinder: ", {"Active", "Not Active"}},
    {"1793", "C1793 Engine Retarder Status-6 cylinder: ", {"Active", "Not Active"}},
    {"1794", "C1794 Engine Retarder Status-4 cylinder: ", {"Active", "Not Active"}},
    {"1795", "C1795 Engine Retarder Status-3 cylinder: ", {"Active", "Not Active"}},
    {"1796", "C1796 Engine Retarder Status-2 cylinder: ", {"Active", "Not Active"}},
};

const ValorTexto V_2103[] = {
    {1, "Open loop due to insufficient engine temperature"},
    {2, "Closed loop, using oxygen sensor feedback to determine fuel mix"},
    {4, "Open loop due to engine load OR fuel cut due to deceleration"},
    {8, "Open loop due to system failure"},
    {16, "Closed loop, using at least one oxygen sensor but there is a fault in the feedback system"},
};

const ValorTexto V_2112[] = {
    {1, "Upstream of catalytic converter"},
    {2, "Downstream of catalytic converter"},
    {4, "From the outside atmosphere or off"},
    {8, "Pump commanded on for diagnostics"},
};

const ValorTexto V_211C[] = {
    {1, "OBD-II as defined by the CARB"},
    {2, "OBD as defined by the EPA"},
    {3, "OBD and OBD-II"},
    {4, "OBD-I"},
    {5, "Not OBD compliant"},
    {6, "EOBD (Europe)"},
    {7, "EOBD and OBD-II"},
    {8, "EOBD and OBD"},
    {9, "EOBD, OBD and OBD II"},
    {10, "JOBD (Japan)"},
    {11, "JOBD and OBD II"},
    {12, "JOBD and EOBD"},
    {13, "JOBD, EOBD, and OBD II"},
    {14, "Reserved"},
    {15, "Reserved"},
    {16, "Reserved"},
    {17, "Engine Manufacturer Diagnostics (EMD)"},
    {18, "Engine Manufacturer Diagnostics Enhanced (EMD+)"},
    {19, "Heavy Duty On-Board Diagnostics (Child/Partial) (HD OBD-C)"},
    {20, "Heavy Duty On-Board Diagnostics (HD OBD)"},
    {21, "World Wide Harmonized OBD (WWH OBD)"},
    {22, "Reserved"},
    {23, "Heavy Duty Euro OBD Stage I without NOx control (HD EOBD-I)"},
    {24, "Heavy Duty Euro OBD Stage I with NOx control (HD EOBD-I N)"},
    {25, "Heavy Duty Euro OBD Stage II without NOx control (HD EOBD-II)"},
    {26, "Heavy Duty Euro OBD Stage II with NOx control (HD EOBD-II N)"},
    {27, "Reserved"},
    {28, "Brazil OBD Phase 1 (OBDBr-1)"},
    {29, "Brazil OBD Phase 2 (OBDBr-2)"},
    {30, "Korean OBD (KOBD)"},
    {31, "India OBD I (IOBD I)"},
    {32, "India OBD II (IOBD II)"},
    {33, "Heavy Duty Euro OBD Stage VI (HD EOBD-IV)"},
};

const ValorTexto V_211E[] = {
    {0, "OFF"},
};

const ValorTexto V_2151[] = {
    {0, "Not available"},
    {1, "Gasoline"},
    {2, "Methanol"},
    {3, "Ethanol"},
    {4, "Diesel"},
    {5, "LPG"},
    {6, "CNG"},
    {7, "Propane"},
    {8, "Electric"},
    {9, "Bifuel running Gasoline"},
    {10, "Bifuel running Methanol"},
    {11, "Bifuel running Ethanol"},
    {12, "Bifuel running LPG"},
    {13, "Bifuel running CNG"},
    {14, "Bifuel running Propane"},
    {15, "Bifuel running Electricity"},
    {16, "Bifuel running electric and combustion engine"},
    {17, "Hybrid gasoline"},
    {18, "Hybrid Ethanol"},
    {19, "Hybrid Diesel"},
    {20, "Hybrid Electric"},
    {21, "Hybrid running electric and combustion engine"},
    {22, "Hybrid Regenerative"},
    {23, "Bifuel running diesel"},
};

const ValorTexto V_03D0[] = {
    {0, "Off/Disabled"},
    {1, "Hold"},
    {2, "Remote Hold"},
    {3, "Standby"},
    {4, "Remote Standby"},
    {5, "Set"},
    {6, "Decelerate/Coast"},
    {7, "Resume"},
    {8, "Accelerate"},
    {9, "Accelerator Override"},
    {10, "Preprogrammed set speed 1"},
    {11, "Preprogrammed set speed 2"},
    {12, "Preprogrammed set speed 3"},
    {13, "Preprogrammed set speed 4"},
    {14, "Preprogrammed set speed 5"},
    {15, "Preprogrammed set speed 6"},
    {16, "Preprogrammed set speed 7"},
    {17, "Preprogrammed set speed 8"},
    {18, "PTO set speed memory 1"},
    {19, "PTO set speed memory 2"},
    {31, "Not available"},
};

const ValorTexto V_0383[] = {
    {0, "Low idle speed output /no request (default)"},
    {1, "Accelerator pedal /The operator selection"},
    {2, "Cruise Control"},
    {3, "PTO governor"},
    {4, "Road speed governor"},
    {5, "ASR control"},
    {6, "Transmission control system"},
    {7, "ABS control"},
    {8, "Torque limitation"},
    {9, "High speed governor"},
    {10, "Braking system"},
    {11, "Remote accelerator"},
    {12, "Un-definition"},
    {13, "Un-definition"},
    {14, "Others"},
    {15, "Not available"},
};

const ValorTexto V_068B[] = {
    {0, "not requested"},
    {1, "active, gear not engaged"},
    {2, "active, gear engaged"},
    {3, "finished; started not active after having been actively engaged (after 50ms mode goes to 0000)"},
    {4, "inhibited due to engine already running"},
    {5, "inhibited due to engine not ready for start (preheating)"},
    {6, "inhibited due to driveline engaged or other transmission inhibt"},
    {7, "inhibited due to active immobilizer"},
    {8, "inhibited due to starter over-temp"},
    {9, "Reserved"},
    {10, "Reserved"},
    {11, "Reserved"},
    {12, "inhibited - reason unknown"},
    {13, "Error (legacy implementation only, use 1110)"},
    {14, "Error"},
    {15, "Not available"},
};

const ValorTexto V_020F[] = {
    {0, "Off/Disabled"},
    {32, "Hold"},
    {64, "Accelerate"},
    {96, "Decelerate"},
    {128, "Resume"},
    {160, "Set"},
    {192, "Accelerator Override"},
    {224, "Not available"},
};

const ValorTexto V_1281[] = {
    {0, "0 cylinders"},
    {1, "1 cylinders"},
    {2, "2 cylinders"},
    {3, "3 cylinders"},
    {4, "4 cylinders"},
    {5, "5 cylinders"},
    {6, "6 cylinders"},
    {7, "7 cylinders"},
    {8, "8 cylinders"},
    {9, "reserved-to be assigned"},
    {10, "reserved-to be assigned"},
    {11, "reserved-to be assigned"},
    {12, "reserved-to be assigned"},
    {13, "reserved-to be assigned"},
    {14, "error"},
    {15, "not available"},
};

const Lista LISTAS[] = {
    {"2112", "12 Absolute Throttle Position: ", 0xFF, V_2112},
    {"211C", "1C OBD standards this vehicle conforms to: ", 0xFF, V_211C},
    {"211E", "1E Auxiliary input status: ", 0xFF, V_211E, "ON"},
    {"2151", "51 Type of fuel currently: ", 0xFF, V_2151},
    {"03D0", "C3D0 PTO State: ", 0x1F, V_03D0, "Not defined"},
    {"0383", "C383 Engine Torque Mode: ", 0x0F, V_0383},
    {"068B", "C68B Engine Starter Mode: ", 0x0F, V_068B},
    {"020F", "C20F Cruise Sontrol States: ", 0xE0, V_020F},
    {"1281", "C1281 Engine Retarder Switches Status-Engine Retarder Level Switch: ", 0xFF, V_1281},
};

const char *textoDe(std::span<const ValorTexto> valores, int valor)
{
    for (const ValorTexto &v : valores)
        if (v.valor == valor)
            return v.texto;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Lookup by code: four upper-case hexadecimal characters, compared exactly.

enum class Familia : quint8 { Numerica, Especial, DosBits, DosEstados, Lista };

struct Ref {
    Familia familia;
    quint16 indice;
};

int valorHex(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

// The code as a number, or -1 when it is not four upper-case hexadecimal characters.
int claveCodigo(const QString &codigo)
{
    if (codigo.size() != 4)
        return -1;
    int clave = 0;
    for (QChar c : codigo) {
        const int v = valorHex(c);
        if (v < 0 || c.isLower())
            return -1;
        clave = clave * 16 + v;
    }
    return clave;
}

const QHash<int, Ref> &indice()
{
    static const QHash<int, Ref> tabla = [] {
        QHash<int, Ref> t;
        auto agregar = [&t](const char *codigo, Familia f, qsizetype i) {
            t.insert(claveCodigo(QString::fromLatin1(codigo)), Ref{f, quint16(i)});
        };
        for (qsizetype i = 0; i < qsizetype(std::size(NUMERICAS)); ++i)
            agregar(NUMERICAS[i].codigo, Familia::Numerica, i);
        for (qsizetype i = 0; i < qsizetype(std::size(ESPECIALES)); ++i)
            agregar(ESPECIALES[i].codigo, Familia::Especial, i);
        for (qsizetype i = 0; i < qsizetype(std::size(DOS_BITS)); ++i)
            agregar(DOS_BITS[i].codigo, Familia::DosBits, i);
        for (qsizetype i = 0; i < qsizetype(std::size(DOS_ESTADOS)); ++i)
            agregar(DOS_ESTADOS[i].codigo, Familia::DosEstados, i);
        for (qsizetype i = 0; i < qsizetype(std::size(LISTAS)); ++i)
            agregar(LISTAS[i].codigo, Familia::Lista, i);
        return t;
    }();
    return tabla;
}

// ---------------------------------------------------------------------------------------------
// Value bytes taken from the front of the hexadecimal text.

Exception errorConversion(const QString &texto)
{
    return Exception(QStringLiteral("'$%1' is not a valid integer value").arg(texto),
                     QStringLiteral("EConvertError"));
}

class Valores {
public:
    explicit Valores(const QString &texto) : m_texto(texto) {}

    qsizetype posicion() const { return m_pos; }
    QString desde(qsizetype inicio) const { return m_texto.mid(inicio, m_pos - inicio); }

    // One byte; a last lone digit is a byte of its own. Fails when nothing is left.
    quint8 byte()
    {
        const qsizetype n = qMin<qsizetype>(2, m_texto.size() - m_pos);
        if (n <= 0)
            throw errorConversion(QString());
        int v = 0;
        for (qsizetype i = 0; i < n; ++i) {
            const int d = valorHex(m_texto.at(m_pos + i));
            if (d < 0)
                throw errorConversion(m_texto.mid(m_pos, n));
            v = v * 16 + d;
        }
        m_pos += n;
        return quint8(v);
    }

    // Little-endian value of `n` bytes; when the text runs short, the bytes left form it alone.
    quint32 le(int n)
    {
        quint32 v = byte();
        for (int i = 1; i < n && m_pos < m_texto.size(); ++i)
            v |= quint32(byte()) << (8 * i);
        return v;
    }

private:
    const QString &m_texto;
    qsizetype m_pos = 0;
};

QString hex2(quint8 b)
{
    static const char digitos[] = "0123456789ABCDEF";
    const QChar par[2] = {QLatin1Char(digitos[b >> 4]), QLatin1Char(digitos[b & 15])};
    return QString(par, 2);
}

// Binary digits of a byte, most significant first.
QString intToBin(quint8 numero)
{
    QString s(8, QLatin1Char('0'));
    for (int i = 0; i < 8; ++i)
        if (numero & (1u << i))
            s[7 - i] = QLatin1Char('1');
    return s;
}

float intToFloat(quint32 valor)
{
    float f;
    std::memcpy(&f, &valor, sizeof f);
    return f;
}

QString u(const char *s) { return QString::fromUtf8(s); }

QString numero(double x) { return Numbers::general(x); }

QString decodificarNumerica(const Numerica &e, Valores &v)
{
    QString valor;
    switch (e.regla) {
    case Regla::U8:
        valor = QString::number(v.le(1));
        break;
    case Regla::S8:
        valor = QString::number(qint8(v.le(1)));
        break;
    case Regla::U16:
        valor = QString::number(v.le(2));
        break;
    case Regla::S16:
        valor = QString::number(qint16(v.le(2)));
        break;
    case Regla::U32:
        valor = QString::number(v.le(4));
        break;
    case Regla::F32:
        valor = numero(Numbers::roundTo(double(intToFloat(v.le(4))), 2));
        break;
    case Regla::U16xK:
        valor = numero(double(v.le(2)) * e.factor);
        break;
    case Regla::S16xK:
        valor = numero(double(qint16(v.le(2))) * e.factor);
        break;
    }
    return u(e.etiqueta) + valor + u(e.unidad);
}

// The line of a special entry; `codigo` is the entry as it stood (kept when nothing applies).
QString decodificarEspecial(const Especial &e, Valores &v, const QString &codigo)
{
    const QString etiqueta = u(e.etiqueta);
    const qsizetype inicio = v.posicion();
    const quint32 x = v.le(e.bytes);
    const quint32 a = x & 0xFF, b = (x >> 8) & 0xFF, c = (x >> 16) & 0xFF, d = x >> 24;
    const quint32 w1 = x & 0xFFFF, w2 = x >> 16;
    switch (e.forma) {
    case Forma::Crudo4:
        return etiqueta + v.desde(inicio).left(4);
    case Forma::Crudo8:
        return etiqueta + v.desde(inicio);
    case Forma::SoloEtiqueta:
        return etiqueta;
    case Forma::Hex16:
        return etiqueta + hex2(quint8(b)) + hex2(quint8(a));
    case Forma::Combustible: {
        QString linea = codigo;
        if (const char *t = textoDe(V_2103, int(a)))
            linea = etiqueta + u(t) + QLatin1Char(';');
        if (const char *t = textoDe(V_2103, int(b)))
            linea += QStringLiteral("Fuel System 2 Status: ") + u(t);
        return linea;
    }
    case Forma::Bancos2: {
        const QString bits = intToBin(quint8(a)); // b7..b0
        auto bit = [&bits](int n) { return bits.at(7 - n); };
        return etiqueta + QStringLiteral("Bank1(") + bit(0) + bit(1) + bit(2) + bit(3) + QStringLiteral(") Bank2(")
               + bit(4) + bit(5) + bit(6) + bit(7) + QLatin1Char(')');
    }
    case Forma::Bancos4: {
        const QString bits = intToBin(quint8(a));
        auto bit = [&bits](int n) { return bits.at(7 - n); };
        return etiqueta + QStringLiteral("Bank1(") + bit(0) + bit(1) + QStringLiteral(") Bank2(") + bit(2) + bit(3)
               + QStringLiteral(") Bank3(") + bit(4) + bit(5) + QStringLiteral(") Bank4(") + bit(6) + bit(7)
               + QLatin1Char(')');
    }
    case Forma::SensorO2:
        return etiqueta + numero(a * 0.005) + QStringLiteral("V, ") + QString::number(b) + QLatin1Char('%');
    case Forma::LambdaV:
        return etiqueta + numero(w1 * 0.0000305) + QStringLiteral(", ") + numero(w2 * 0.000122) + QLatin1Char('V');
    case Forma::LambdaMA:
        return etiqueta + numero(w1 * 0.0000305) + QStringLiteral(", ") + numero(w2 * 0.00390625)
               + QStringLiteral("mA");
    case Forma::Recorte:
        return etiqueta + QString::number(a) + QStringLiteral("%, ") + QString::number(b) + QLatin1Char('%');
    case Forma::Maximos:
        return etiqueta + QString::number(a) + QLatin1Char(',') + QString::number(b) + QStringLiteral("V,")
               + QString::number(c) + QStringLiteral("mA, ") + QString::number(d * 10) + QStringLiteral("kPa");
    }
    return codigo;
}

QString decodificar(const Ref &r, Valores &v, const QString &codigo)
{
    switch (r.familia) {
    case Familia::Numerica:
        return decodificarNumerica(NUMERICAS[r.indice], v);
    case Familia::Especial:
        return decodificarEspecial(ESPECIALES[r.indice], v, codigo);
    case Familia::DosBits: {
        const DosBits &e = DOS_BITS[r.indice];
        return u(e.etiqueta) + u(e.textos[(v.byte() >> e.bit) & 3]);
    }
    case Familia::DosEstados: {
        const DosEstados &e = DOS_ESTADOS[r.indice];
        const quint8 b = v.byte();
        return b < 2 ? u(e.etiqueta) + u(e.textos[b]) : codigo;
    }
    case Familia::Lista: {
        const Lista &e = LISTAS[r.indice];
        const char *t = textoDe(e.valores, v.byte() & e.mascara);
        if (!t)
            t = e.otro;
        return t ? u(e.etiqueta) + u(t) : codigo;
    }
    }
    return codigo;
}

void registrar(const QString &mensaje, const std::exception &e)
{
    if (TesviCore)
        TesviCore->registrar_error(mensaje, e);
}

} // namespace

Tsinocastel::Tsinocastel() : fecha_base(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC) {}

void Tsinocastel::datos_PIDS(QString cadena, QStringList &PIDs, bool snatshop)
{
    try {
        Valores v(cadena);
        if (snatshop) {
            const int n = v.byte();
            for (int i = 0; i < n; ++i) {
                const quint8 bajo = v.byte();
                const quint8 alto = v.byte();
                PIDs.append(hex2(alto) + hex2(bajo));
            }
        }
        const qsizetype total = PIDs.size();
        const QHash<int, Ref> &tabla = indice();
        for (qsizetype i = 0; i < total; ++i) {
            const auto it = tabla.constFind(claveCodigo(PIDs.at(i)));
            if (it == tabla.constEnd())
                continue;
            PIDs[i] = decodificar(*it, v, PIDs.at(i));
        }
    } catch (const std::exception &e) {
        registrar(QStringLiteral("PIDS"), e);
    } catch (...) {
        registrar(QStringLiteral("PIDS"), Exception(QStringLiteral("error desconocido")));
    }
}

// =============================================================================================
// 213G frames

namespace {

constexpr int kDesfaseMin = 300; // device times are UTC; local time is kept 300 minutes earlier

const QString kCeros = QStringLiteral("000000000000");

Exception errorTrama(const QString &mensaje)
{
    return Exception(mensaje, QStringLiteral("EConvertError"));
}

quint32 le(const QByteArray &b, qsizetype pos, int n)
{
    quint32 v = 0;
    for (int i = 0; i < n; ++i)
        v |= quint32(quint8(b.at(pos + i))) << (8 * i);
    return v;
}

QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((v >> (8 * i)) & 0xFF);
    return b;
}

QString hexTexto(const QByteArray &b) { return QString::fromLatin1(b.toHex().toUpper()); }

// A 2-byte code sent little-endian, as four hex digits (bytes 0C 21 are "210C").
QString codigoLE(const QByteArray &b, qsizetype pos) { return hex2(quint8(b.at(pos + 1))) + hex2(quint8(b.at(pos))); }

// Device date-times are plain values: no time zone, no daylight saving.
QDateTime fechaSimple(const QDate &d, const QTime &t) { return QDateTime(d, t, Qt::UTC); }

QDateTime ahoraLocal()
{
    const QDateTime ahora = Clock::now();
    return fechaSimple(ahora.date(), ahora.time());
}

QString fechaTexto(const QDateTime &f) { return Convert::dateTimeToStr(f); }

// Leading and trailing control characters and blanks removed.
QString recortar(const QString &s)
{
    qsizetype a = 0, b = s.size();
    while (a < b && s.at(a).unicode() <= ' ')
        ++a;
    while (b > a && s.at(b - 1).unicode() <= ' ')
        --b;
    return s.mid(a, b - a);
}

QString lineasTexto(const QStringList &lineas)
{
    QString s;
    for (const QString &l : lineas)
        s += l + QStringLiteral("\r\n");
    return s;
}

} // namespace

// The frame's bytes, read from the front; every read checks that the bytes are there. Once the
// header is read, the data reads stop before the checksum and the closing 0D 0A.
class Tsinocastel::TTrama {
public:
    explicit TTrama(QByteArray datos) : m_datos(std::move(datos)), m_fin(m_datos.size()) {}

    qsizetype restantes() const { return m_fin - m_pos; }
    void reservar_final(qsizetype n) { m_fin = qMax(m_pos, m_datos.size() - n); }

    QByteArray ver(qsizetype n, const char *campo) const { return leer(n, campo, m_fin); }
    QByteArray tomar(qsizetype n, const char *campo)
    {
        QByteArray b = ver(n, campo);
        m_pos += n;
        return b;
    }
    quint32 numero(int n, const char *campo) { return le(tomar(n, campo), 0, n); }
    quint8 u8(const char *campo) { return quint8(numero(1, campo)); }

    // A text ended by a zero byte; the zero is removed too.
    QByteArray texto(const char *campo)
    {
        const qsizetype fin = m_datos.indexOf('\0', m_pos);
        if (fin < 0 || fin >= m_fin)
            throw errorTrama(QStringLiteral("Trama incompleta: %1 sin byte final 00").arg(QString::fromUtf8(campo)));
        QByteArray b = m_datos.mid(m_pos, fin - m_pos);
        m_pos = fin + 1;
        return b;
    }
    // All the data left.
    QByteArray resto() { return tomar(restantes(), "datos"); }
    // The two bytes after the data, not removed.
    QByteArray checksum() const { return leer(2, "checksum", m_datos.size()); }

    void anteponer(quint8 b)
    {
        m_datos.insert(m_pos, char(b));
        ++m_fin;
    }

private:
    QByteArray leer(qsizetype n, const char *campo, qsizetype fin) const
    {
        if (n < 0 || n > fin - m_pos)
            throw errorTrama(QStringLiteral("Trama incompleta: %1 necesita %2 bytes y quedan %3")
                                 .arg(QString::fromUtf8(campo))
                                 .arg(n)
                                 .arg(fin - m_pos));
        return m_datos.mid(m_pos, n);
    }

    QByteArray m_datos;
    qsizetype m_fin;
    qsizetype m_pos = 0;
};

struct Tsinocastel::TCabecera {
    char version = 0;
    QByteArray id;      // the 20 bytes as received, for replies
    QString id_texto;   // trimmed, for records
    QString tipo;       // "1001" and so on
};

struct Tsinocastel::TGps {
    double lat = 0;
    double lon = 0;
    double vel = 0;
    double rumbo = 0;
    QDateTime fecha;
    bool fix = false;
};

struct Tsinocastel::TStat {
    QDateTime fecha1;
    QDateTime fecha2;
    qint32 contador1 = 0;
    qint32 contador2 = 0;
    double combustible1 = 0;
    double combustible2 = 0;
    QString estado = kCeros;
};

struct Tsinocastel::TExtraccion {
    const char *codigo;
    const char *inicio;
    const char *fin; // nullptr: up to the end of the line
    bool mayusculas; // the end marker is searched in the upper-cased line
    const char *log;
};

bool Tsinocastel::datos_gps(TTrama &t, TGps &g)
{
    g = TGps{};
    g.fecha = ahoraLocal();
    try {
        // A count of 0 carries no item; the later fields follow the count byte.
        if (t.u8("GPS") == 0)
            return true;
        const QByteArray item = t.tomar(19, "GPS");
        const int dia = quint8(item.at(0)), mes = quint8(item.at(1)), anio = quint8(item.at(2));
        const int hora = quint8(item.at(3)), minuto = quint8(item.at(4)), segundo = quint8(item.at(5));
        const QDate fecha(2000 + anio, mes, dia);
        if (dia < 1 || dia > 31 || mes < 1 || mes > 12 || anio > 99 || hora > 23 || minuto > 59 || segundo > 59
            || !fecha.isValid()) {
            // Read as a count of 0; the item's bytes are passed over.
            registrar(QStringLiteral("GPS datos sinocastel"),
                      errorTrama(QStringLiteral("Fecha GPS inválida: %1").arg(hexTexto(item.left(6)))));
            return true;
        }
        double lat = le(item, 6, 4) / 3600000.0;
        double lon = le(item, 10, 4) / 3600000.0;
        const quint8 banderas = quint8(item.at(18));
        if (!(banderas & 0x01))
            lon = -lon;
        if (!(banderas & 0x02))
            lat = -lat;
        g.lat = lat;
        g.lon = lon;
        g.vel = Numbers::roundTo(le(item, 14, 2) * 0.036, 2);
        g.rumbo = le(item, 16, 2) / 10.0;
        g.fix = (banderas & 0x0C) == 0x0C;
        g.fecha = fechaSimple(fecha, QTime(hora, minuto, segundo)).addSecs(-kDesfaseMin * 60);
        return true;
    } catch (const std::exception &e) {
        registrar(QStringLiteral("GPS datos sinocastel"), e);
    }
    return false;
}

void Tsinocastel::leer_gps(TTrama &t, TGps &g)
{
    if (!datos_gps(t, g))
        throw errorTrama(QStringLiteral("Bloque GPS ilegible"));
}

bool Tsinocastel::datos_stat(const QByteArray &bloque, TStat &s)
{
    try {
        if (bloque.size() != 34)
            throw errorTrama(QStringLiteral("Bloque de estado de %1 bytes").arg(bloque.size()));
        s.fecha1 = fecha_base.addMSecs(qint64(le(bloque, 0, 4)) * 1000).addSecs(-kDesfaseMin * 60);
        s.fecha2 = fecha_base.addMSecs(qint64(le(bloque, 4, 4)) * 1000).addSecs(-kDesfaseMin * 60);
        s.contador1 = qint32(le(bloque, 8, 4));
        s.contador2 = qint32(le(bloque, 12, 4));
        s.combustible1 = qint32(le(bloque, 16, 4)) / 100.0;
        s.combustible2 = le(bloque, 20, 2) / 100.0;
        s.estado = kCeros;
        if (quint8(bloque.at(24)) & 0x04)
            s.estado[4] = QLatin1Char('1');
        return true;
    } catch (const std::exception &e) {
        registrar(QStringLiteral("Stat datos"), e);
        return false;
    }
}

void Tsinocastel::leer_stat(TTrama &t, TStat &s)
{
    if (!datos_stat(t.tomar(34, "estado"), s))
        throw errorTrama(QStringLiteral("Bloque de estado ilegible"));
}

QString Tsinocastel::nombre_alarma(const QString &tipo)
{
    static const ValorTexto alarmas[] = {
        {0x01, "EXCESO DE VELOCIDAD"},
        {0x02, "BATERIA BAJA"},
        {0x03, "ALARMA DE TEMPERATURA"},
        {0x04, "EXCESO DE ACELERACION"},
        {0x05, "FRENADO BRUSCO"},
        {0x06, "PARO CON MOTOR ENCENDIDO"},
        {0x07, "REMOLQUE"},
        {0x08, "EXCESO DE RPM"},
        {0x09, "ODB2 ENCENDIDO"},
        {0x0A, "EMISION DE GASES"},
        {0x0B, "CAMBIO RAPIDO DE CARRIL"},
        {0x0C, "GIRO BRUSCO"},
        {0x0D, "FATIGA DE MANEJO"},
        {0x0E, "ODB2 APAGADO"},
        {0x0F, "GEOCERCAS"},
        {0x10, "BOTON SOS"},
        {0x11, "ALARMA DE CHOQUE"},
        {0x12, "ALARMA DE SABOTAJE"},
        {0x13, "ALARMA ENTRADA ILEGAL"},
        {0x14, "ALARMA INGNIGTION ILEGAL"},
        {0x15, "CABLE CORTADO OBD"},
        {0x16, "MOTOR ENCENDIDO"},
        {0x17, "MOTOR APAGADO"},
        {0x18, "CHEQUEAR MOTOR"},
    };
    for (const ValorTexto &a : alarmas)
        if (hex2(quint8(a.valor)) == tipo)
            return QString::fromLatin1(a.texto);
    return QStringLiteral("POSICION");
}

QString Tsinocastel::registro_posicion(const QString &evento, const TCabecera &c, const TGps &g, const TStat *s,
                                       const QString &clase)
{
    const QString cero = QStringLiteral("0");
    return lineasTexto({
        evento,
        c.id_texto,
        c.tipo,
        numero(g.lat),
        numero(g.lon),
        numero(g.vel),
        numero(g.rumbo),
        fechaTexto(g.fecha),
        clase,
        cero,
        cero,
        QStringLiteral("213OBD2"),
        s ? s->estado : kCeros,
        cero,
        cero,
        cero,
        cero,
        g.fix ? QStringLiteral("1") : cero,
        fechaTexto(s ? s->fecha1 : fecha_base),
        fechaTexto(s ? s->fecha2 : fecha_base),
        s ? QString::number(s->contador1) : cero,
        s ? QString::number(s->contador2) : cero,
        s ? numero(s->combustible1) : cero,
        s ? numero(s->combustible2) : cero,
    });
}

namespace {

QByteArray respuesta(const char *longitud, char version, const QByteArray &id, const char *tipo,
                     const QByteArray &cuerpo, const QByteArray &checksum)
{
    return QByteArray("\x40\x40", 2) + QByteArray(longitud, 2) + version + id + QByteArray(tipo, 2) + cuerpo
           + checksum + QByteArray("\r\n");
}

} // namespace

void Tsinocastel::procesar_1001(const TCabecera &c, TTrama &t, QByteArray &resp, QString &cadena)
{
    TStat s;
    leer_stat(t, s);
    TGps g;
    leer_gps(t, g);
    t.texto("texto 1");
    t.texto("texto 2");
    t.tomar(2 * qsizetype(t.numero(2, "cantidad de parámetros")), "parámetros");
    const QByteArray checksum = t.checksum();
    const qint64 segundos = fecha_base.secsTo(ahoraLocal()) + kDesfaseMin * 60;
    resp = respuesta("\x29\x00", c.version, c.id, "\x90\x01", QByteArray("\xFF\xFF\xFF\xFF\x00\x00", 6) + le32(quint32(segundos)),
                     checksum);
    cadena = registro_posicion(QStringLiteral("POSICION"), c, g, &s, QStringLiteral("0"));
}

void Tsinocastel::procesar_1002(const TCabecera &c, TTrama &t, QByteArray &, QString &cadena)
{
    TStat s;
    leer_stat(t, s);
    TGps g;
    leer_gps(t, g);
    t.checksum();
    cadena = registro_posicion(QStringLiteral("ENTRA A MODO DORMIDO"), c, g, &s, QStringLiteral("0"));
}

void Tsinocastel::procesar_1003(const TCabecera &c, TTrama &t, QByteArray &resp, QString &cadena)
{
    resp = respuesta("\x1F\x00", c.version, c.id, "\x90\x03", {}, t.checksum());
    cadena = lineasTexto({QStringLiteral("CANCELACION"), c.id_texto, c.tipo});
}

void Tsinocastel::procesar_4001(const TCabecera &c, TTrama &t, QByteArray &, QString &cadena)
{
    t.tomar(1, "byte inicial");
    TStat s;
    leer_stat(t, s);
    TGps g;
    leer_gps(t, g);
    t.tomar(2 * qsizetype(t.u8("cantidad")), "elementos");
    t.checksum();
    cadena = registro_posicion(QStringLiteral("POSICION"), c, g, &s, QStringLiteral("0"));
}

QStringList Tsinocastel::leer_4002(TTrama &t)
{
    t.tomar(2, "reservado");
    const int n = t.u8("cantidad de códigos");
    const QByteArray codigos = t.tomar(2 * qsizetype(n), "códigos");
    QStringList pids;
    for (int i = 0; i < n; ++i)
        pids << codigoLE(codigos, 2 * i);
    const int grupos = t.u8("grupos");
    const int tamano = t.u8("tamaño");
    datos_PIDS(hexTexto(t.tomar(qsizetype(grupos) * tamano, "valores")), pids, false);
    return pids;
}

void Tsinocastel::procesar_4002(const TCabecera &c, TTrama &t, QByteArray &, QString &cadena)
{
    TStat s;
    leer_stat(t, s);
    const QStringList pids = leer_4002(t);
    cadena = lineasTexto({
        QStringLiteral("PIDS INFO"),
        c.id_texto,
        c.tipo,
        QString::number(pids.size()),
        fechaTexto(s.fecha2),
        obtener_RPM(pids),
        obtener_odometro(pids),
        obtener_gas(pids),
        obtener_temp(pids),
        QString::number(s.contador1),
        QString::number(s.contador2),
        fechaTexto(s.fecha1),
    });
}

void Tsinocastel::procesar_4002_ZEB(const TCabecera &c, TTrama &t, QByteArray &, QString &cadena)
{
    TStat s;
    leer_stat(t, s);
    const QStringList pids = leer_4002(t);
    cadena = lineasTexto({
        QStringLiteral("PIDS INFO"),
        c.id_texto,
        c.tipo,
        QString::number(pids.size()),
        fechaTexto(s.fecha2),
        obtener_04(pids),
        obtener_05(pids),
        obtener_RPM(pids),
        obtener_vel(pids),
        obtener_0F(pids),
        obtener_10(pids),
        obtener_11(pids),
        obtener_14_A(pids),
        obtener_14_B(pids),
        obtener_33(pids),
        obtener_43(pids),
        obtener_44(pids),
        obtener_0B(pids),
    });
}

void Tsinocastel::procesar_4004(const TCabecera &, TTrama &t, QByteArray &, QString &cadena)
{
    TStat s;
    leer_stat(t, s);
    const int n = t.u8("cantidad de códigos");
    const QByteArray codigos = t.tomar(2 * qsizetype(n), "códigos");
    QStringList lineas;
    for (int i = 0; i < n; ++i)
        lineas << codigoLE(codigos, 2 * i);
    cadena = lineasTexto(lineas);
}

void Tsinocastel::procesar_4005(const TCabecera &c, TTrama &t, QByteArray &, QString &cadena)
{
    TStat s;
    leer_stat(t, s);
    t.tomar(1, "byte inicial");
    // The snapshot runs up to the checksum and the closing 0D 0A.
    const QByteArray foto = t.resto();
    if (foto.isEmpty())
        throw errorTrama(QStringLiteral("Trama incompleta: foto instantánea sin cantidad"));
    const int n = quint8(foto.at(0));
    QStringList pids;
    datos_PIDS(hexTexto(foto), pids, true);
    cadena = lineasTexto({
        QStringLiteral("PIDS SNATSHOP"),
        c.id_texto,
        c.tipo,
        QString::number(n),
        fechaTexto(s.fecha2),
        obtener_RPM(pids),
        obtener_odometro(pids),
        obtener_gas(pids),
        obtener_temp(pids),
        n == 0 ? QString() : hexTexto(foto),
        QString::number(s.contador1),
        QString::number(s.contador2),
        fechaTexto(s.fecha1),
    });
}

void Tsinocastel::procesar_4006(const TCabecera &c, TTrama &t, QByteArray &, QString &cadena)
{
    TStat s;
    leer_stat(t, s);
    t.tomar(1, "byte inicial");
    const int n = t.u8("cantidad de códigos");
    const QByteArray codigos = t.tomar(2 * qsizetype(n), "códigos");
    QStringList dtcs;
    for (int i = 0; i < n; ++i)
        dtcs << codigoLE(codigos, 2 * i);
    cadena = lineasTexto({
        QStringLiteral("DTCs INFO"),
        c.id_texto,
        c.tipo,
        QString::number(n),
        fechaTexto(n > 0 ? s.fecha2 : ahoraLocal()),
        dtcs.join(QLatin1Char(',')),
    });
}

void Tsinocastel::procesar_4007(const TCabecera &c, TTrama &t, QByteArray &resp, QString &cadena)
{
    const QByteArray secuencia = t.tomar(4, "secuencia de alarma");
    TStat s;
    leer_stat(t, s);
    TGps g;
    leer_gps(t, g);
    const int h = t.u8("cantidad de alarmas");
    const QByteArray alarmas = t.tomar(6 * qsizetype(h), "alarmas");
    const QByteArray checksum = t.checksum();
    QString evento = QStringLiteral("POSICION");
    QString clase = QStringLiteral("0");
    if (h > 0) {
        const QString tipo = hex2(quint8(alarmas.at(1)));
        evento = nombre_alarma(tipo);
        static const QStringList graves{"03", "0E", "10", "11", "18"};
        clase = graves.contains(tipo) ? QStringLiteral("1") : QStringLiteral("2");
    }
    resp = respuesta("\x23\x00", c.version, c.id, "\xC0\x07", secuencia, checksum);
    cadena = registro_posicion(evento, c, g, &s, clase);
}

void Tsinocastel::procesar_4009(const TCabecera &c, TTrama &t, QByteArray &, QString &cadena)
{
    t.tomar(4, "fecha");
    t.anteponer(1); // the item comes without its count byte
    TGps g;
    leer_gps(t, g);
    cadena = registro_posicion(QStringLiteral("POSICION"), c, g, nullptr, QStringLiteral("0"));
}

void Tsinocastel::procesar(const char *log, const TCabecera &c, TTrama &t, QByteArray &resp, QString &cadena,
                           THandler h)
{
    try {
        (this->*h)(c, t, resp, cadena);
    } catch (const std::exception &e) {
        registrar(QString::fromLatin1(log), e);
    }
}

QByteArray Tsinocastel::despachar(const QByteArray &datos, QString &cadena_resp, bool zeb)
{
    QByteArray resp;
    cadena_resp.clear();
    TTrama t(datos);
    t.tomar(4, "cabecera"); // 40 40 and the length, which is not checked
    TCabecera c;
    c.version = char(t.u8("versión"));
    c.id = t.tomar(20, "identificador");
    c.id_texto = recortar(QString::fromLatin1(c.id));
    c.tipo = hexTexto(t.tomar(2, "tipo"));
    t.reservar_final(4);

    struct Tipo {
        const char *tipo;
        const char *log;
        THandler normal;
        THandler variante; // nullptr: not handled by the variant
    };
    static const Tipo tipos[] = {
        {"1001", "213G1001", &Tsinocastel::procesar_1001, &Tsinocastel::procesar_1001},
        {"1002", "213G1002", &Tsinocastel::procesar_1002, &Tsinocastel::procesar_1002},
        {"1003", "213G1003", &Tsinocastel::procesar_1003, nullptr},
        {"4001", "213G4001", &Tsinocastel::procesar_4001, &Tsinocastel::procesar_4001},
        {"4002", "213G4002", &Tsinocastel::procesar_4002, &Tsinocastel::procesar_4002_ZEB},
        {"4004", "213G4004", &Tsinocastel::procesar_4004, nullptr},
        {"4005", "213G4005", &Tsinocastel::procesar_4005, nullptr},
        {"4006", "213G4006", &Tsinocastel::procesar_4006, nullptr},
        {"4007", "213G4007", &Tsinocastel::procesar_4007, &Tsinocastel::procesar_4007},
        {"4009", "213G4009", &Tsinocastel::procesar_4009, &Tsinocastel::procesar_4009},
    };
    for (const Tipo &tp : tipos) {
        if (c.tipo != QLatin1String(tp.tipo))
            continue;
        const THandler h = zeb ? tp.variante : tp.normal;
        if (h)
            procesar(zeb && h == &Tsinocastel::procesar_4002_ZEB ? "213G4002ZEB" : tp.log, c, t, resp, cadena_resp, h);
        break;
    }
    return resp;
}

QByteArray Tsinocastel::obd2_213G(const QByteArray &datos, QString &cadena_resp)
{
    return despachar(datos, cadena_resp, false);
}

QByteArray Tsinocastel::obd2_213G_ZEB(const QByteArray &datos, QString &cadena_resp)
{
    cadena_resp.clear();
    try {
        return despachar(datos, cadena_resp, true);
    } catch (const std::exception &e) {
        registrar(QStringLiteral("ZEB"), e);
    }
    return {};
}

QString Tsinocastel::generar_consulta_comando(const QString &id, const QString &comando)
{
    try {
        // A longer identifier would not fit the frame its length field describes.
        if (id.size() > 20)
            throw errorTrama(QStringLiteral("Identificador de %1 caracteres, el máximo es 20").arg(id.size()));
        const int codigo = claveCodigo(comando.toUpper());
        if (codigo < 0)
            throw errorConversion(comando);
        QByteArray f("\x40\x40\x24\x00\x04", 5);
        for (QChar ch : id)
            f += char(ch.unicode() & 0xFF);
        f += QByteArray(20 - id.size(), '\0');
        f += QByteArray("\x20\x02\x00\x00\x01", 5);
        f += char(codigo & 0xFF);
        f += char(codigo >> 8);
        f += QByteArray("\x00\x00\r\n", 4); // fixed checksum bytes
        return hexTexto(f);
    } catch (const std::exception &e) {
        registrar(QStringLiteral("Consulta comando sinocastel"), e);
    }
    return {};
}

// ---------------------------------------------------------------------------------------------
// Value getters

QString Tsinocastel::obtener(const QStringList &PIDs, const TExtraccion &e)
{
    try {
        for (const QString &linea : PIDs) {
            if (linea.size() < 2 || linea.left(2) != QLatin1String(e.codigo))
                continue;
            const QString inicio = QString::fromUtf8(e.inicio);
            const qsizetype a = linea.indexOf(inicio);
            qsizetype b = linea.size();
            if (e.fin)
                b = (e.mayusculas ? linea.toUpper() : linea).indexOf(QString::fromUtf8(e.fin));
            if (a < 0 || b < 0)
                return QStringLiteral("0");
            const qsizetype desde = a + inicio.size();
            const QString valor = b > desde ? recortar(linea.mid(desde, b - desde)) : QString();
            return valor.isEmpty() ? QStringLiteral("0") : valor;
        }
    } catch (const std::exception &ex) {
        registrar(QString::fromLatin1(e.log), ex);
    }
    return QStringLiteral("0");
}

QString Tsinocastel::obtener_04(const QStringList &PIDs) { return obtener(PIDs, {"04", ":", "%", false, "Obtener 04"}); }
QString Tsinocastel::obtener_05(const QStringList &PIDs) { return obtener(PIDs, {"05", ":", "°C", true, "obtener 05"}); }
QString Tsinocastel::obtener_0F(const QStringList &PIDs) { return obtener(PIDs, {"0F", ":", "°C", false, "obtener 0f"}); }
QString Tsinocastel::obtener_10(const QStringList &PIDs) { return obtener(PIDs, {"10", ":", "G/S", true, "Obtener 10"}); }
QString Tsinocastel::obtener_11(const QStringList &PIDs) { return obtener(PIDs, {"11", ":", "%", false, "Obtener 11"}); }
QString Tsinocastel::obtener_14_A(const QStringList &PIDs) { return obtener(PIDs, {"14", ":", "V,", true, "Obtener 14_A"}); }
QString Tsinocastel::obtener_14_B(const QStringList &PIDs) { return obtener(PIDs, {"14", "V,", "%", true, "Obtener 14_B"}); }
QString Tsinocastel::obtener_33(const QStringList &PIDs) { return obtener(PIDs, {"33", ":", "KPA", true, "Obtener 33"}); }
QString Tsinocastel::obtener_0B(const QStringList &PIDs) { return obtener(PIDs, {"0B", ":", "KPA", true, "Obtener 0B"}); }
QString Tsinocastel::obtener_43(const QStringList &PIDs) { return obtener(PIDs, {"43", ":", "%", false, "Obtener 43"}); }
QString Tsinocastel::obtener_44(const QStringList &PIDs) { return obtener(PIDs, {"44", ":", nullptr, false, "Obtener 44"}); }
QString Tsinocastel::obtener_gas(const QStringList &PIDs) { return obtener(PIDs, {"2F", ":", "%", false, "Obtener gas"}); }
QString Tsinocastel::obtener_odometro(const QStringList &PIDs) { return obtener(PIDs, {"31", ":", "KM", true, "Obtener odometro"}); }
QString Tsinocastel::obtener_RPM(const QStringList &PIDs) { return obtener(PIDs, {"0C", ":", "ROUND", true, "Obtener RPM"}); }
QString Tsinocastel::obtener_temp(const QStringList &PIDs) { return obtener(PIDs, {"05", ":", "°C", true, "Obtener temp"}); }
QString Tsinocastel::obtener_vel(const QStringList &PIDs) { return obtener(PIDs, {"0D", ":", "KM/H", true, "Obtener vel"}); }
