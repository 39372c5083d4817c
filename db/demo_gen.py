#!/usr/bin/env python3
"""Writes db/demo.sql, the demo data of the sandbox: a Lima logistics company with its fleet.

    python3 db/demo_gen.py > db/demo.sql

The output is deterministic. Trips follow a small graph of real Lima avenues (straight segments
between intersections). Every time in the SQL is relative to the moment the file is loaded: the
last three days are full working days, today runs on the same timetable and is cut at the
moment of loading, and the devices' last state, the daily distances and today's shift are
derived from the positions by SQL at the end of the load.
"""
import math
import random
import struct
import sys
import unicodedata
import zlib

RNG = random.Random(20250314)

DISTRIBUIDOR = 7
SUPER, MONITOREO, VISTA = 4558, 4559, 4560
USERS = (SUPER, MONITOREO, VISTA)
PASSWORD = "Demo2025!"
DAYS = (3, 2, 1, 0)              # days before today; 0 is today (cut at the moment of loading)

# --------------------------------------------------------------------------------------------
# Road graph: intersections (lat, lon) and the avenues between them (cruise speed, km/h)
# --------------------------------------------------------------------------------------------

NODES = {
    "ATE_ALMACEN": (-12.04800, -76.95200),          # Carretera Central, Ate
    "CC_SANTA_ANITA": (-12.05250, -76.97150),       # Carretera Central / Vía de Evitamiento
    "EVIT_JPRADO": (-12.08400, -76.97450),          # Evitamiento / Javier Prado Este
    "EVIT_PRIMAVERA": (-12.09900, -76.98000),
    "PRIMAVERA": (-12.10800, -76.98700),            # Primavera / Panamericana Sur
    "CASA_LA_MOLINA": (-12.07950, -76.94300),
    "JPRADO_AVIACION": (-12.08850, -77.00100),
    "JPRADO_EXPRESA": (-12.09050, -77.02620),
    "JPRADO_AREQUIPA": (-12.09250, -77.03380),
    "JPRADO_SALAVERRY": (-12.09450, -77.04900),
    "JPRADO_BRASIL": (-12.09550, -77.06600),
    "LAMARINA_SUCRE": (-12.08500, -77.07400),
    "LAMARINA_UNIVERSITARIA": (-12.07900, -77.08300),
    "LAMARINA_FAUCETT": (-12.07550, -77.09500),
    "FAUCETT_COLONIAL": (-12.05300, -77.10000),
    "AEROPUERTO": (-12.02650, -77.10800),
    "COLONIAL_CALLAO": (-12.05600, -77.12600),
    "PUERTO_CALLAO": (-12.05200, -77.14150),
    "CENTRO_GRAU": (-12.05800, -77.03650),          # Plaza Grau
    "CENTRO_ABANCAY": (-12.05000, -77.02900),
    "EXPRESA_28JULIO": (-12.06900, -77.03200),
    "EXPRESA_ANGAMOS": (-12.11250, -77.02450),
    "EXPRESA_BENAVIDES": (-12.12700, -77.02250),
    "AREQUIPA_28JULIO": (-12.06650, -77.03720),
    "AREQUIPA_LINCE": (-12.08300, -77.03500),
    "OFICINA_SAN_ISIDRO": (-12.09680, -77.03180),
    "AREQUIPA_ARAMBURU": (-12.10300, -77.03220),
    "OVALO_MIRAFLORES": (-12.11950, -77.02970),
    "TALLER_SURQUILLO": (-12.11180, -77.01450),
    "ANGAMOS_AVIACION": (-12.11100, -77.00100),
    "CASA_SURCO": (-12.13000, -76.99300),
    "PANAM_NORTE_CAQUETA": (-12.03600, -77.04200),
    "PANAM_NORTE_TOMAS_VALLE": (-12.01500, -77.05600),
    "PLAZA_NORTE": (-12.00650, -77.05900),
    "PANAM_NORTE_NARANJAL": (-11.98200, -77.06200),
    "MEGAPLAZA": (-11.99400, -77.06100),
    "LOS_OLIVOS_CLIENTE": (-11.97600, -77.07100),
    "TUPAC_UNI": (-12.01700, -77.05000),
    "TUPAC_COMAS": (-11.94500, -77.05200),
    "CASA_SMP": (-12.02300, -77.08000),
    "PANAM_SUR_ATOCONGO": (-12.15000, -76.98100),
    "PANAM_SUR_VES": (-12.20500, -76.95200),
    "PANAM_SUR_LURIN": (-12.26800, -76.89900),
    "CASA_SJM": (-12.15750, -76.97000),
}

ROADS = [  # (from, to, km/h)
    ("ATE_ALMACEN", "CC_SANTA_ANITA", 50), ("CC_SANTA_ANITA", "EVIT_JPRADO", 60),
    ("EVIT_JPRADO", "EVIT_PRIMAVERA", 60), ("EVIT_PRIMAVERA", "PRIMAVERA", 55),
    ("CASA_LA_MOLINA", "EVIT_JPRADO", 45), ("EVIT_JPRADO", "JPRADO_AVIACION", 55),
    ("JPRADO_AVIACION", "JPRADO_EXPRESA", 50), ("JPRADO_EXPRESA", "JPRADO_AREQUIPA", 40),
    ("JPRADO_AREQUIPA", "JPRADO_SALAVERRY", 45), ("JPRADO_SALAVERRY", "JPRADO_BRASIL", 45),
    ("JPRADO_BRASIL", "LAMARINA_SUCRE", 40), ("LAMARINA_SUCRE", "LAMARINA_UNIVERSITARIA", 45),
    ("LAMARINA_UNIVERSITARIA", "LAMARINA_FAUCETT", 45), ("LAMARINA_FAUCETT", "FAUCETT_COLONIAL", 45),
    ("FAUCETT_COLONIAL", "AEROPUERTO", 45), ("FAUCETT_COLONIAL", "COLONIAL_CALLAO", 40),
    ("COLONIAL_CALLAO", "PUERTO_CALLAO", 30), ("JPRADO_EXPRESA", "EXPRESA_28JULIO", 65),
    ("EXPRESA_28JULIO", "CENTRO_GRAU", 40), ("JPRADO_EXPRESA", "EXPRESA_ANGAMOS", 70),
    ("EXPRESA_ANGAMOS", "EXPRESA_BENAVIDES", 70), ("CENTRO_GRAU", "AREQUIPA_28JULIO", 35),
    ("AREQUIPA_28JULIO", "AREQUIPA_LINCE", 40), ("AREQUIPA_LINCE", "JPRADO_AREQUIPA", 40),
    ("JPRADO_AREQUIPA", "OFICINA_SAN_ISIDRO", 30), ("OFICINA_SAN_ISIDRO", "AREQUIPA_ARAMBURU", 35),
    ("AREQUIPA_ARAMBURU", "OVALO_MIRAFLORES", 35), ("OVALO_MIRAFLORES", "EXPRESA_BENAVIDES", 35),
    ("EXPRESA_ANGAMOS", "TALLER_SURQUILLO", 40), ("TALLER_SURQUILLO", "ANGAMOS_AVIACION", 45),
    ("ANGAMOS_AVIACION", "PRIMAVERA", 45), ("EXPRESA_BENAVIDES", "CASA_SURCO", 40),
    ("CENTRO_GRAU", "CENTRO_ABANCAY", 25), ("CENTRO_ABANCAY", "PANAM_NORTE_CAQUETA", 35),
    ("PANAM_NORTE_CAQUETA", "PANAM_NORTE_TOMAS_VALLE", 60), ("PANAM_NORTE_TOMAS_VALLE", "PLAZA_NORTE", 35),
    ("PANAM_NORTE_TOMAS_VALLE", "PANAM_NORTE_NARANJAL", 65), ("PANAM_NORTE_NARANJAL", "MEGAPLAZA", 30),
    ("PANAM_NORTE_NARANJAL", "LOS_OLIVOS_CLIENTE", 35), ("PANAM_NORTE_CAQUETA", "TUPAC_UNI", 45),
    ("TUPAC_UNI", "TUPAC_COMAS", 45), ("LAMARINA_UNIVERSITARIA", "CASA_SMP", 45),
    ("CASA_SMP", "PANAM_NORTE_TOMAS_VALLE", 40), ("PRIMAVERA", "PANAM_SUR_ATOCONGO", 75),
    ("PANAM_SUR_ATOCONGO", "PANAM_SUR_VES", 80), ("PANAM_SUR_VES", "PANAM_SUR_LURIN", 85),
    ("CASA_SJM", "PANAM_SUR_ATOCONGO", 35),
]


def km_between(a, b):
    """Great-circle distance in km between two (lat, lon) points."""
    f = math.pi / 180
    dlat, dlon = (b[0] - a[0]) * f, (b[1] - a[1]) * f
    h = math.sin(dlat / 2) ** 2 + math.cos(a[0] * f) * math.cos(b[0] * f) * math.sin(dlon / 2) ** 2
    return 2 * math.atan2(math.sqrt(h), math.sqrt(1 - h)) * 6371


def bearing(a, b):
    f = math.pi / 180
    y = math.sin((b[1] - a[1]) * f) * math.cos(b[0] * f)
    x = math.cos(a[0] * f) * math.sin(b[0] * f) - math.sin(a[0] * f) * math.cos(b[0] * f) * math.cos((b[1] - a[1]) * f)
    return (math.degrees(math.atan2(y, x)) + 360) % 360


GRAPH = {}
for _a, _b, _v in ROADS:
    GRAPH.setdefault(_a, []).append((_b, _v))
    GRAPH.setdefault(_b, []).append((_a, _v))


def path(src, dst):
    """Fastest chain of intersections from src to dst (Dijkstra on travel time)."""
    best, prev, todo = {src: 0.0}, {}, {src}
    while todo:
        n = min(todo, key=best.get)
        todo.discard(n)
        if n == dst:
            break
        for m, v in GRAPH[n]:
            t = best[n] + km_between(NODES[n], NODES[m]) / v
            if t < best.get(m, 1e9):
                best[m], prev[m] = t, n
                todo.add(m)
    chain = [dst]
    while chain[-1] != src:
        chain.append(prev[chain[-1]])
    return chain[::-1]


def road_speed(a, b):
    return next(v for m, v in GRAPH[a] if m == b)


# --------------------------------------------------------------------------------------------
# Fleet
# --------------------------------------------------------------------------------------------

TYPES = [  # CODIGO, DESCRIPCION, PRENDER, APAGAR, SEGUROS, SEGUROS2
    (2, "TRK-2 BASICO", "RELAY,0#", "RELAY,1#", "", ""),
    (3, "CAM-3 VIDEO", "RELAY,0#", "RELAY,1#", "", ""),
    (8, "AVL08", "SETDIGOUT 0", "SETDIGOUT 1", "", ""),
    (12, "TRK-12 FLOTA", "DYD,000000#", "HFYD,000000#", "", ""),
    (14, "OBD-14 213G", "", "", "", ""),
    (18, "TRK-18 CARGA", "AT+GTOUT=0", "AT+GTOUT=1", "", ""),
    (22, "APP MARCACIONES", "", "", "", ""),
    (26, "TRK-26 PRO", "AT+GTOUT=,0,,,,,,0,,,,,,,FFFF$", "AT+GTOUT=,1,,,,,,0,,,,,,,FFFF$",
     "AT+GTOUT=,2,,,,,,0,,,,,,,FFFF$", ""),
    (28, "OBD-28 LOG", "", "", "", ""),
    (33, "TRK-33 SOLAR", "RELAY,0#", "RELAY,1#", "DOOR,1#", "DOOR,0#"),
    (45, "TRK-45 PERSONAL", "", "", "", ""),
    (48, "SENS-48 FRIO", "RELAY,0#", "RELAY,1#", "", ""),
]
PLANS = [(1, "BASICO"), (2, "FLOTA PLUS"), (3, "PREMIUM OBD"), (4, "MARCACIONES APP")]

GROUPS = [  # codigo, usuario, grupo, color 0x00BBGGRR
    (701, SUPER, "REPARTO LIMA NORTE", 0x00A000), (702, SUPER, "REPARTO LIMA SUR", 0xC08000),
    (703, SUPER, "CADENA DE FRIO", 0xE0A040), (704, SUPER, "GERENCIA", 0x4040C0),
    (705, SUPER, "PERSONAL DE CAMPO", 0x0080FF), (706, SUPER, "MOTORIZADOS", 0x808000),
    (711, MONITOREO, "FLOTA NORTE", 0x00A000), (712, MONITOREO, "FLOTA SUR Y FRIO", 0xC08000),
    (721, VISTA, "UNIDADES DE GERENCIA", 0x4040C0),
]


class Device:
    def __init__(self, n, imei, desc, plate, driver, tipo, plan, group, base, job, **kw):
        self.n, self.id, self.desc, self.plate, self.driver = n, imei, desc, plate, driver
        self.tipo, self.plan, self.group, self.base, self.job = tipo, plan, group, base, job
        self.var = "@i%02d" % n
        self.odo = kw.get("odo", 40000 + n * 3711.3)          # km at the start of the demo
        self.yield_ = kw.get("rendimiento", 30.0)             # km per gallon
        self.horagalon = kw.get("horagalon", 1.6)
        self.fuel = kw.get("fuel", False)                     # analogue fuel sensor on SENSOR1
        self.cold = tipo == 48                                 # humidity / temperature sensors
        self.phone = tipo == 22
        self.aggr = kw.get("aggr", 1.0)                        # driving-event propensity
        self.start = kw.get("start", 6.5)                      # usual departure hour
        self.silent_after = kw.get("silent_after")             # (day, second): no reports after
        self.blocked_from = kw.get("blocked_from")             # (day, second): engine blocked
        self.no_gps = kw.get("no_gps", False)
        self.active = kw.get("active", True)
        self.sim = kw.get("sim", "9%08d" % (51000000 + n * 731))
        self.copies = kw.get("copies", ())                     # (user, group) of shared rows


DEVICES = [
    Device(1, "864507031245871", "CAMION HINO 300 - REPARTO 01", "BXT-482", "JUAN CARLOS QUISPE MAMANI",
           26, 2, 701, "ATE_ALMACEN", [("CENTRO_ABANCAY", 35), ("PLAZA_NORTE", 40), ("LOS_OLIVOS_CLIENTE", 45)],
           fuel=True, rendimiento=22, horagalon=2.1, aggr=1.8, copies=((MONITOREO, 711),)),
    Device(2, "864507031245889", "CAMION HINO 300 - REPARTO 02", "BXT-517", "LUIS ALBERTO FLORES RAMOS",
           26, 2, 701, "ATE_ALMACEN", [("CENTRO_ABANCAY", 25), ("TUPAC_COMAS", 50)],
           fuel=True, rendimiento=22, horagalon=2.1, aggr=0.6, start=7.0, copies=((MONITOREO, 711),)),
    Device(3, "864507031246010", "FURGON HYUNDAI H100 - REPARTO 03", "C4K-903", "JORGE LUIS VARGAS CCAHUANA",
           12, 2, 701, "ATE_ALMACEN", [("MEGAPLAZA", 40), ("LOS_OLIVOS_CLIENTE", 30), ("PLAZA_NORTE", 30)],
           rendimiento=34, horagalon=1.2, aggr=1.2, copies=((MONITOREO, 711),)),
    Device(4, "864507031246028", "FURGON HYUNDAI H100 - REPARTO 04", "C4K-911", "PEDRO PABLO GUTIERREZ LEON",
           12, 2, 702, "ATE_ALMACEN", [("PANAM_SUR_ATOCONGO", 30), ("PANAM_SUR_VES", 40), ("PANAM_SUR_LURIN", 50)],
           rendimiento=34, horagalon=1.2, aggr=2.5, copies=((MONITOREO, 712),)),
    Device(5, "864507031246036", "CAMION ISUZU NPR - REPARTO 05", "D7P-245", "WILMER ESPINOZA CARDENAS",
           18, 2, 702, "ATE_ALMACEN", [("ANGAMOS_AVIACION", 35), ("OVALO_MIRAFLORES", 40)],
           rendimiento=26, horagalon=1.8, aggr=0.8, start=7.2, copies=((MONITOREO, 712),)),
    Device(6, "864507031246044", "CAMION ISUZU NPR - REPARTO 06", "D7P-260", "RICARDO SOTO ALVARADO",
           12, 2, 702, "ATE_ALMACEN", [("PANAM_SUR_VES", 60), ("TALLER_SURQUILLO", 0)],
           rendimiento=26, horagalon=1.8, aggr=1.0, no_gps=True, copies=((MONITOREO, 712),)),
    Device(7, "864507031246051", "CAMIONETA TOYOTA HILUX - SUPERVISION", "AHV-730", "MIGUEL ANGEL CHAVEZ ROJAS",
           14, 3, 701, "ATE_ALMACEN", [("CENTRO_ABANCAY", 20), ("PLAZA_NORTE", 25), ("OFICINA_SAN_ISIDRO", 60)],
           rendimiento=38, horagalon=0.9, aggr=1.4, start=8.0, copies=((MONITOREO, 711),)),
    Device(8, "864507031246069", "FURGON FRIGORIFICO JAC - FRIO 01", "F2M-118", "CARLOS ENRIQUE MENDOZA SALAZAR",
           48, 2, 703, "ATE_ALMACEN", [("PUERTO_CALLAO", 90)], rendimiento=24, horagalon=2.0, aggr=0.7,
           start=5.8, copies=((MONITOREO, 712), (VISTA, 721))),
    Device(9, "864507031246077", "FURGON FRIGORIFICO JAC - FRIO 02", "F2M-126", "JOSE ANTONIO HUAMANI PALOMINO",
           48, 2, 703, "ATE_ALMACEN", [("AEROPUERTO", 70), ("LOS_OLIVOS_CLIENTE", 30)], rendimiento=24,
           horagalon=2.0, aggr=1.1, start=6.0, copies=((MONITOREO, 712),)),
    Device(10, "864507031246085", "CAMION VOLVO FH - FRIO 03", "F5B-902", "DANIEL ROJAS CONDORI",
           48, 2, 703, "ATE_ALMACEN", [("PUERTO_CALLAO", 120), ("PANAM_SUR_LURIN", 60)], rendimiento=12,
           horagalon=3.5, aggr=0.5, start=5.5, odo=182340.0, copies=((MONITOREO, 712),)),
    Device(11, "864507031246093", "TOYOTA CAMRY - GERENCIA GENERAL", "AFD-101", "ALBERTO PAREDES LINARES",
           2, 1, 704, "CASA_LA_MOLINA", [("OFICINA_SAN_ISIDRO", 240), ("OVALO_MIRAFLORES", 75),
                                          ("OFICINA_SAN_ISIDRO", 180)],
           rendimiento=45, horagalon=0.6, aggr=0.4, start=7.8, copies=((VISTA, 721),)),
    Device(12, "864507031246101", "KIA SPORTAGE - GERENCIA COMERCIAL", "AFD-233", "MARIA ELENA CASTILLO PAREDES",
           33, 1, 704, "CASA_SURCO", [("OFICINA_SAN_ISIDRO", 150), ("MEGAPLAZA", 60), ("OFICINA_SAN_ISIDRO", 90)],
           rendimiento=40, horagalon=0.7, aggr=0.9, start=8.2, copies=((VISTA, 721),)),
    Device(13, "864507031246119", "HYUNDAI TUCSON - GERENCIA OPERACIONES", "AFD-318", "ANA LUCIA RIOS VELASQUEZ",
           14, 3, 704, "CASA_LA_MOLINA", [("ATE_ALMACEN", 90), ("OFICINA_SAN_ISIDRO", 200)],
           rendimiento=38, horagalon=0.8, aggr=0.6, start=7.5, copies=((VISTA, 721),)),
    Device(14, "864507031246127", "MOTO HONDA XR150 - COURIER 01", "4521-1A", "KEVIN HUAMAN TORRES",
           45, 1, 706, "OFICINA_SAN_ISIDRO", [("CENTRO_ABANCAY", 15), ("OVALO_MIRAFLORES", 15),
                                              ("TALLER_SURQUILLO", 10), ("OFICINA_SAN_ISIDRO", 60),
                                              ("AREQUIPA_LINCE", 10), ("OFICINA_SAN_ISIDRO", 0)],
           rendimiento=95, horagalon=0.2, aggr=2.2, start=8.5),
    Device(15, "864507031246135", "MOTO BAJAJ PULSAR - COURIER 02", "4588-2B", "BRYAN SALAS QUISPE",
           45, 1, 706, "OFICINA_SAN_ISIDRO", [("OVALO_MIRAFLORES", 20), ("ANGAMOS_AVIACION", 15),
                                              ("OFICINA_SAN_ISIDRO", 45), ("CENTRO_GRAU", 15),
                                              ("OFICINA_SAN_ISIDRO", 0)],
           rendimiento=90, horagalon=0.2, aggr=1.6, start=8.7),
    Device(16, "864507031246143", "MINIVAN NISSAN NV350 - TRANSPORTE PERSONAL", "BCE-640", "FERNANDO LOPEZ AQUINO",
           28, 3, 705, "ATE_ALMACEN", [("CASA_SMP", 10), ("OFICINA_SAN_ISIDRO", 420), ("CASA_SMP", 10)],
           rendimiento=30, horagalon=1.1, aggr=0.8, start=6.2),
    Device(17, "864507031246150", "CAMION MERCEDES ATEGO - CARGA 07", "D9R-377", "VICTOR MANUEL CUYA RAMOS",
           8, 2, 702, "ATE_ALMACEN", [("PANAM_SUR_LURIN", 95), ("PANAM_SUR_VES", 30)],
           rendimiento=14, horagalon=3.0, aggr=1.3, start=6.0, odo=251220.0),
    Device(18, "864507031246168", "FURGON FOTON - CAMARA", "C8T-455", "HECTOR ALIAGA PONCE",
           3, 2, 701, "ATE_ALMACEN", [("CENTRO_ABANCAY", 40), ("PLAZA_NORTE", 35)],
           rendimiento=32, horagalon=1.3, aggr=1.0, start=7.4, copies=((MONITOREO, 711),)),
    Device(19, "864507031246176", "CAMIONETA MITSUBISHI L200 - MANTENIMIENTO", "AKS-902", "RAUL MEDINA CHUMPITAZ",
           26, 2, 705, "TALLER_SURQUILLO", [("PUERTO_CALLAO", 60), ("ATE_ALMACEN", 45), ("TALLER_SURQUILLO", 0)],
           rendimiento=36, horagalon=0.9, aggr=1.0, start=8.0),
    Device(20, "864507031246184", "FURGON HYUNDAI H100 - REPARTO 08", "C4K-987", "SANTIAGO PEREZ LAURA",
           12, 2, 702, "ATE_ALMACEN", [("PANAM_SUR_ATOCONGO", 40), ("PANAM_SUR_VES", 30)],
           rendimiento=34, horagalon=1.2, aggr=1.0, silent_after=(2, 11 * 3600 + 40 * 60)),
    Device(21, "864507031246192", "CAMION HINO 500 - REPARTO 09", "BXT-600", "OSCAR TAPIA VILCHEZ",
           2, 2, 701, "ATE_ALMACEN", [("CENTRO_ABANCAY", 30), ("TUPAC_COMAS", 40)],
           rendimiento=18, horagalon=2.6, aggr=1.5, blocked_from=(1, 19 * 3600 + 30 * 60)),
    Device(22, "352093081234567", "CELULAR VENDEDOR - ZONA NORTE", "", "LUCIA FERNANDEZ ROJAS",
           22, 4, 705, "CASA_SMP", [("PLAZA_NORTE", 35), ("MEGAPLAZA", 40), ("LOS_OLIVOS_CLIENTE", 30),
                                    ("TUPAC_COMAS", 35)], rendimiento=0, horagalon=0, start=8.3),
    Device(23, "352093081234575", "CELULAR VENDEDOR - ZONA SUR", "", "ROSA HUAMAN TORRES",
           22, 4, 705, "CASA_SJM", [("PANAM_SUR_VES", 45), ("PANAM_SUR_LURIN", 40), ("PANAM_SUR_ATOCONGO", 35)],
           rendimiento=0, horagalon=0, start=8.4),
    Device(24, "352093081234583", "CELULAR SUPERVISOR DE CAMPO", "", "DIEGO MORALES SANCHEZ",
           22, 4, 705, "OFICINA_SAN_ISIDRO", [("CENTRO_ABANCAY", 40), ("OVALO_MIRAFLORES", 30),
                                              ("OFICINA_SAN_ISIDRO", 0)], rendimiento=0, horagalon=0, start=9.0),
    Device(25, "864507031246200", "CAMION HINO 300 - REPARTO 10 (BAJA)", "BXT-699", "",
           26, 2, 701, "ATE_ALMACEN", [], rendimiento=22, horagalon=2.1, active=False),
]
DEV = {d.n: d for d in DEVICES}
DEMO_IDS = [d.id for d in DEVICES]
PHONES = [d for d in DEVICES if d.phone]

# Accents restored for display (the simulation keeps plain names for ids).
for _d in DEVICES:
    for _plain, _acc in (("GUTIERREZ LEON", "GUTIÉRREZ LEÓN"), ("CARDENAS", "CÁRDENAS"),
                         ("MIGUEL ANGEL CHAVEZ", "MIGUEL ÁNGEL CHÁVEZ"), ("JOSE ANTONIO HUAMANI", "JOSÉ ANTONIO HUAMANÍ"),
                         ("MARIA ELENA", "MARÍA ELENA"), ("LUCIA RIOS VELASQUEZ", "LUCÍA RÍOS VELÁSQUEZ"),
                         ("HUAMAN TORRES", "HUAMÁN TORRES"), ("LOPEZ", "LÓPEZ"), ("VICTOR", "VÍCTOR"),
                         ("HECTOR", "HÉCTOR"), ("RAUL", "RAÚL"), ("PEREZ", "PÉREZ"), ("OSCAR", "ÓSCAR"),
                         ("LUCIA FERNANDEZ", "LUCÍA FERNÁNDEZ"), ("SANCHEZ", "SÁNCHEZ")):
        _d.driver = _d.driver.replace(_plain, _acc)

# --------------------------------------------------------------------------------------------
# Simulation
# --------------------------------------------------------------------------------------------


class Row:
    __slots__ = ("day", "sec", "lat", "lon", "vel", "course", "ign", "veq", "vbat", "s1", "s2", "odo", "estado")


class Sim:
    """Moves one device through its days and collects positions, events and trips."""

    def __init__(self, dev):
        self.d, self.rows, self.events, self.trips, self.stops = dev, [], [], [], []
        self.pos = NODES[dev.base]
        self.odo = dev.odo
        self.course = RNG.uniform(0, 359)
        self.fuel_v = 4.2
        self.temp = 4.0
        self.speeding = False
        self.last = None

    def status(self, day, sec, ign):
        d = self.d
        if d.blocked_from and (day, -sec) <= (d.blocked_from[0], -d.blocked_from[1]):
            return "000000000100"
        return "0000%d0000000" % (1 if ign else 0)

    def emit(self, day, sec, vel, ign):
        d = self.d
        self.last = None
        if d.silent_after and (day, -sec) <= (d.silent_after[0], -d.silent_after[1]):
            return None
        if sec >= 86400:
            return None
        r = Row()
        self.last = r
        r.day, r.sec, r.vel, r.ign = day, int(sec), round(vel, 1), ign
        jit = 0.000025 if vel > 0 else 0.000008
        r.lat = self.pos[0] + RNG.uniform(-jit, jit)
        r.lon = self.pos[1] + RNG.uniform(-jit, jit)
        r.course = int(self.course) % 360
        r.veq = round(RNG.uniform(13.6, 14.2) if ign else RNG.uniform(12.3, 12.7), 2)
        if d.phone:
            r.veq = 0.0
        r.vbat = round(RNG.uniform(3.95, 4.2), 2)
        r.s1 = r.s2 = 0.0
        if d.fuel:
            r.s1 = round(self.fuel_v, 2)
        if d.cold:
            self.temp += RNG.uniform(-0.25, 0.25) + (4.0 - self.temp) * 0.2
            r.s1 = round(RNG.uniform(78, 90), 1)              # humidity %
            r.s2 = round(self.temp, 1)                        # temperature °C
        r.odo = round(self.odo, 2)
        r.estado = self.status(day, sec, ign)
        self.rows.append(r)
        return r

    def event(self, row, name, tipo):
        if row is not None:
            self.events.append((row, name, tipo))

    def park(self, day, t, until, every):
        """Ignition off until `until`, reporting every `every` seconds."""
        while t < until:
            self.emit(day, t, 0, False)
            t += every
        return until

    def idle(self, day, t, minutes):
        end = t + minutes * 60
        while t < end:
            self.emit(day, t, 0, True)
            t += 120
        return end

    def drive(self, day, t, dest):
        d = self.d
        chain = path(self.current_node, dest)
        if len(chain) < 2:
            return t
        if self.rows and self.rows[-1].day == day and self.rows[-1].sec >= t:
            t = self.rows[-1].sec + 30
        start_t, start_odo = t, self.odo
        r = self.emit(day, t, 0, True)
        self.event(r, "SE ENCENDIO MOTOR", 2)
        if RNG.random() < 0.05 * d.aggr:
            self.event(r, "EXCESO DE ACELERACION", 3)
        top = 0.0
        for a, b in zip(chain, chain[1:]):
            pa, pb = NODES[a], NODES[b]
            seg = km_between(pa, pb)
            self.course = bearing(pa, pb)
            cruise = road_speed(a, b) * (1.15 if d.tipo == 45 else 1.0) * (0.7 if d.phone else 1.0)
            done = 0.0
            while done < seg:
                t += 60
                if cruise <= 50 and RNG.random() < 0.08:
                    v = 0.0                                    # red light
                else:
                    v = cruise * RNG.uniform(0.55, 1.12)
                    if cruise >= 75 and RNG.random() < 0.07 * d.aggr:
                        v = RNG.uniform(92, 112)
                step = min(v / 60.0, seg - done)
                done += step
                f = done / seg
                self.pos = (pa[0] + (pb[0] - pa[0]) * f, pa[1] + (pb[1] - pa[1]) * f)
                self.odo += step
                if d.fuel:
                    self.fuel_v = max(0.6, self.fuel_v - step * 0.0045)
                r = self.emit(day, t, v, True)
                top = max(top, v)
                if v > 90 and not self.speeding:
                    self.event(r, "EXCESO DE VELOCIDAD", 3)
                self.speeding = v > 90
                if v > 20 and RNG.random() < 0.006 * d.aggr:
                    self.event(r, RNG.choice(["FRENADO BRUSCO", "GIRO BRUSCO", "FRENADO BRUSCO"]), 3)
        self.current_node = dest
        self.pos = NODES[dest]
        t += 60
        r = self.emit(day, t, 0, True)
        self.trips.append((day, start_t, t, start_odo, self.odo, top))
        return t

    def plan_of_day(self):
        """The device's usual stops with the day's variations: a stop skipped, dwell times."""
        job = list(self.d.job)
        if len(job) > 2 and RNG.random() < 0.25:
            del job[RNG.randrange(len(job) - 1)]
        return [(dest, int(dwell * RNG.uniform(0.7, 1.35)) if dwell else 0) for dest, dwell in job]

    def run_day(self, day):
        d = self.d
        self.current_node = d.base
        self.pos = NODES[d.base]
        night = 3600 if not d.phone else 1800
        depart = int((d.start + RNG.uniform(-0.25, 0.4)) * 3600)
        if not d.job or (d.blocked_from and day <= d.blocked_from[0] - 1):
            self.park(day, RNG.randint(0, 600), 86400, night)
            return
        t = self.park(day, RNG.randint(0, 600), depart, night)
        if d.cold:
            t = self.idle(day, t, 20)                          # loading with the cold unit on
        for dest, dwell in self.plan_of_day():
            t = self.drive(day, t, dest)
            if dwell:
                self.event(self.last, "SE APAGO MOTOR", 2)
                self.stops.append((day, t, t + dwell * 60, dest))
                t = self.park(day, t + 60, t + dwell * 60, 900)
        if self.current_node != d.base:
            t = self.drive(day, t, d.base)
        self.event(self.last, "SE APAGO MOTOR", 2)
        if d.fuel and self.fuel_v < 2.0:
            self.fuel_v = 4.3                                 # refuelled at the depot
        self.park(day, t + 60, 86400, night)


SIMS = {}
for _d in DEVICES:
    if not _d.active:
        continue
    s = Sim(_d)
    for _day in DAYS:
        s.run_day(_day)
    SIMS[_d.n] = s


# --------------------------------------------------------------------------------------------
# SQL helpers
# --------------------------------------------------------------------------------------------

OUT = []


def w(text=""):
    OUT.append(text)


def q(v):
    """SQL literal of a Python value; strings are quoted, None is NULL."""
    if v is None:
        return "NULL"
    if isinstance(v, bool):
        return "1" if v else "0"
    if isinstance(v, (int,)):
        return str(v)
    if isinstance(v, float):
        return repr(round(v, 6))
    if isinstance(v, bytes):
        return "X'" + v.hex().upper() + "'" if v else "''"
    if isinstance(v, Raw):
        return v.text
    return "'" + str(v).replace("\\", "\\\\").replace("'", "''") + "'"


class Raw:
    """SQL text inserted as it is (a variable or an expression)."""

    def __init__(self, text):
        self.text = text


def at(day, sec):
    """Time expression: second `sec` of the day `day` days before today."""
    return Raw("@d%d+INTERVAL %d SECOND" % (day, sec))


def days_from_today(n, hhmm="00:00"):
    h, m = map(int, hhmm.split(":"))
    sign = "+" if n >= 0 else "-"
    return Raw("@d0%sINTERVAL %d DAY+INTERVAL %d MINUTE" % (sign, abs(n), h * 60 + m))


def date_from_today(n):
    sign = "+" if n >= 0 else "-"
    return Raw("CURDATE()%sINTERVAL %d DAY" % (sign, abs(n)))


def insert(table, columns, rows, chunk=400):
    rows = list(rows)
    for i in range(0, len(rows), chunk):
        w("INSERT INTO %s (%s) VALUES" % (table, ", ".join(columns)))
        part = rows[i:i + chunk]
        w(",\n".join("(" + ",".join(q(v) for v in r) + ")" for r in part) + ";")


def plain(text):
    """Text without accents."""
    return "".join(c for c in unicodedata.normalize("NFD", text) if unicodedata.category(c) != "Mn")


def in_list(values):
    return "(" + ",".join(q(v) for v in values) + ")"


# --------------------------------------------------------------------------------------------
# Images (tiny PNGs drawn here) and encoded polylines
# --------------------------------------------------------------------------------------------


def png(width, height, pixel):
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for x in range(width):
            raw.extend(pixel(x, y))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def vehicle_picture(body):
    def px(x, y):
        if 44 <= y <= 50 and (12 <= x <= 22 or 70 <= x <= 80):
            return (30, 30, 30)                              # wheels
        if 22 <= y < 46 and 6 <= x <= 88:
            return (170, 200, 230) if (y < 32 and 62 <= x <= 84) else body
        return (200 + y // 4, 220 + y // 8, 235) if y < 40 else (120, 120, 115)
    return png(96, 56, px)


def scene_picture(seed):
    r = random.Random(seed)
    base = [r.randint(90, 200) for _ in range(3)]
    def px(x, y):
        if y < 20:
            return (140 + y * 3, 170 + y * 2, 220)
        shade = (x * 7 + y * 3) % 40
        return tuple(min(255, c + shade - 20) for c in base)
    return png(64, 48, px)


def logo_picture():
    def px(x, y):
        dx, dy = x - 35, y - 30
        if dx * dx + dy * dy < 260 and not (dx * dx + dy * dy < 60):
            return (255, 140, 0)                             # map pin
        if 10 <= y - 20 <= 30 and abs(dx) < 9 - (y - 30) // 3 and y > 38:
            return (255, 140, 0)
        if 70 <= x <= 220 and (22 <= y <= 32 or 40 <= y <= 46):
            return (255, 255, 255) if y <= 32 else (170, 200, 240)
        return (14, 52, 110)
    return png(240, 70, px)


def document_picture(seed):
    r = random.Random(seed)
    def px(x, y):
        if x < 4 or y < 4 or x > 75 or y > 99:
            return (60, 60, 60)
        if 12 <= y <= 16 and 10 <= x <= 60:
            return (20, 20, 120)
        if y > 24 and (y % 8) < 2 and 10 <= x <= 10 + (r.randint(40, 60) if x == 10 else 60):
            return (120, 120, 120)
        return (250, 248, 240)
    return png(80, 104, px)


def polyline(points):
    """Encoded polyline text (precision 1e5) of (lat, lon) points."""
    out, plat, plon = [], 0, 0
    for lat, lon in points:
        ilat, ilon = int(round(lat * 1e5)), int(round(lon * 1e5))
        for v in (ilat - plat, ilon - plon):
            v = ~(v << 1) if v < 0 else v << 1
            while v >= 0x20:
                out.append(chr((0x20 | (v & 0x1F)) + 63))
                v >>= 5
            out.append(chr(v + 63))
        plat, plon = ilat, ilon
    return "".join(out)


# --------------------------------------------------------------------------------------------
# Output
# --------------------------------------------------------------------------------------------

def header():
    w("""-- Demo data of the sandbox: a Lima logistics company, its fleet and a few days of work.
--
-- Log-ins (the password of all three is %s):
--   demo            super-user of TRANSPORTES Y LOGÍSTICA SAN MARTÍN S.A.C. (role ADMINISTRADOR),
--                   24 active devices in 6 groups; this account (code 4558) also sees "Denuncias"
--   demo.monitoreo  sub-user, role MONITOREO, 11 shared devices; account expires in 20 days
--   demo.vista      sub-user, role VISTA, 4 shared devices
-- Distributor: ANDES GPS PERÚ S.A.C. (code 7, country PE).
--
-- Times are relative to the moment of loading: the three days before today are working days,
-- today follows the same timetable up to now. Load it after db/schema.sql; loading it again
-- replaces the demo rows and leaves other rows alone.
-- Written by db/demo_gen.py (python3 db/demo_gen.py > db/demo.sql); change that script, not
-- this file.""" % PASSWORD)
    w()
    w("SET NAMES utf8mb4 COLLATE utf8mb4_general_ci;")
    w("USE derozezed;")
    w("SET @ahora = NOW();")
    w("SET @d0 = CAST(CURDATE() AS DATETIME);")
    for day in DAYS[:-1]:
        w("SET @d%d = @d0 - INTERVAL %d DAY;" % (day, day))
    for d in DEVICES:
        w("SET %s = %s;" % (d.var, q(d.id)))
    w()


def cleanup():
    ids = in_list(DEMO_IDS)
    users = in_list(USERS)
    w("-- Earlier demo rows")
    for table, col in (("historial", "ID_DISPOSITIVO"), ("alertas", "ID_DISPOSITIVO"), ("kilometraje", "ID"),
                       ("jornadas", "id"), ("rfid", "ID"), ("consumo_combustible", "ID_DISPOSITIVO"),
                       ("fotos", "id"), ("comandos_gprs", "ID_DISPOSITIVO"), ("resp_dispositivos", "ID"),
                       ("historial_mensajes", "ID_DISPOSITIVO"), ("dispositivo_foto", "ID"),
                       ("datosVehiculo", "ID_DISPOSITIVO"), ("datos_conductor", "ID"), ("detalle_tecnico", "id"),
                       ("dispositivo_cerca", "id"), ("obd_totemtek", "ID"),
                       ("actividad_aisgnada_vehiculo", "ID_DISPOSITIVO"), ("dispositivos", "ID")):
        w("DELETE FROM %s WHERE %s IN %s;" % (table, col, ids))
    w("DELETE FROM obd2_recorridos WHERE obd2 IN (SELECT codigo FROM obd2 WHERE id IN %s);" % ids)
    w("DELETE FROM obd2_PIDs WHERE obd2 IN (SELECT codigo FROM obd2 WHERE id IN %s);" % ids)
    w("DELETE FROM obd2_dtcs WHERE obd2 IN (SELECT codigo FROM obd2 WHERE id IN %s);" % ids)
    w("DELETE FROM obd2 WHERE id IN %s;" % ids)
    w("DELETE FROM candados_reg_veh WHERE registro IN (SELECT codigo FROM candados_registro WHERE usuario IN %s);" % users)
    w("DELETE FROM candados_reg_con WHERE registro IN (SELECT codigo FROM candados_registro WHERE usuario IN %s);" % users)
    for table, col in (("usuarios_kml", "USUARIO"), ("usuarios_celulares", "USUARIO"), ("usuarios_mail", "USUARIO"),
                       ("grupos", "usuario"), ("p_interes", "usuario"), ("cercas", "usuario"),
                       ("geocercas", "usuario"), ("mantenimientos", "usuario"), ("mantenimiento_eventos", "usuario"),
                       ("documento_mantenimiento", "USUARIO"), ("tipos_documento", "usuario"),
                       ("documentos_dispositivo", "usuario"), ("documentos_conductor", "usuario"),
                       ("dispositivo_sms", "USUARIO"), ("reglas_notificaciones", "USUARIO"),
                       ("om_ordenesmovilizacion", "USUARIO"), ("conexiones", "C_USUARIO"),
                       ("bitacora_usuarios", "USUARIO"), ("candados_puertos", "usuario"),
                       ("candados_clientes", "usuario"), ("candados_vehiculos", "usuario"),
                       ("candados_conductores", "usuario"), ("candados_registro", "usuario"),
                       ("usuarios", "CODIGO")):
        w("DELETE FROM %s WHERE %s IN %s;" % (table, col, users))
    w("DELETE FROM distribuidores WHERE CODIGO = %d;" % DISTRIBUIDOR)
    w("DELETE FROM tipos_dispositivos WHERE CODIGO IN %s;" % in_list([t[0] for t in TYPES]))
    w("DELETE FROM tipos_plan WHERE CODIGO IN %s;" % in_list([p[0] for p in PLANS]))
    w("DELETE FROM mantenimiento_eventos WHERE codigo BETWEEN 9001 AND 9010;")
    w("DELETE FROM tipos_documento WHERE codigo BETWEEN 9101 AND 9110;")
    w("DELETE FROM alertas_sms WHERE CODIGO BETWEEN 1 AND 20;")
    w("DELETE FROM dtcs WHERE CODIGO IN %s;" % in_list([c for c, _ in DTCS]))
    w("DELETE FROM registro_rfid WHERE COD_RFID IN %s;" % in_list([c for c, _, _ in TAGS]))
    w()


def catalogues():
    w("-- Catalogues of the service")
    insert("tipos_dispositivos", ["CODIGO", "DESCRIPCION", "PRENDER", "APAGAR", "SEGUROS", "SEGUROS2"], TYPES)
    insert("tipos_plan", ["CODIGO", "DESCRIPCION"], PLANS)
    insert("mantenimiento_eventos", ["codigo", "distribuidor", "usuario", "evento"], [
        (9001, -1, -1, "CAMBIO DE ACEITE Y FILTROS"), (9002, -1, -1, "CAMBIO DE LLANTAS"),
        (9003, -1, -1, "REVISION DE FRENOS"), (9004, -1, -1, "ALINEACION Y BALANCEO"),
        (9005, -1, -1, "MANTENIMIENTO GENERAL"), (9006, -1, -1, "CAMBIO DE BATERIA")])
    insert("tipos_documento", ["codigo", "distribuidor", "usuario", "nombre", "dias_alerta", "aplica_vehiculo",
                               "aplica_conductor", "activo"], [
        (9101, -1, -1, "SOAT", 30, 1, 0, 1), (9102, -1, -1, "REVISION TECNICA", 30, 1, 0, 1),
        (9103, -1, -1, "TARJETA DE PROPIEDAD", 15, 1, 0, 1), (9104, -1, -1, "LICENCIA DE CONDUCIR", 45, 0, 1, 1),
        (9105, -1, -1, "POLIZA DE SEGURO VEHICULAR", 30, 1, 0, 1)])
    insert("alertas_sms", ["CODIGO", "ALERTA", "WHATSAPP"], [
        (1, "BOTON SOS", 1), (2, "CORTE DE ENERGIA EXTERNA", 1), (3, "EXCESO DE VELOCIDAD", 1),
        (4, "SE ENCENDIO MOTOR", 0), (5, "SE APAGO MOTOR", 0), (6, "BATERIA BAJA", 1),
        (7, "ENTRADA A GEOCERCA", 0), (8, "SALIDA DE GEOCERCA", 0), (9, "ALARMA DE IMPACTO", 1),
        (10, "ALERTA DE TEMPERATURA", 1)])
    insert("dtcs", ["CODIGO", "DESCRIPCION"], DTCS)
    w()


DTCS = [
    ("P0101", "SENSOR DE FLUJO DE AIRE (MAF): RANGO O RENDIMIENTO"),
    ("P0113", "SENSOR DE TEMPERATURA DEL AIRE DE ADMISION: ENTRADA ALTA"),
    ("P0128", "TERMOSTATO: TEMPERATURA DEL REFRIGERANTE BAJO LA DE REGULACION"),
    ("P0135", "SENSOR DE OXIGENO (BANCO 1, SENSOR 1): CIRCUITO DEL CALENTADOR"),
    ("P0171", "SISTEMA DEMASIADO POBRE (BANCO 1)"),
    ("P0300", "FALLO DE ENCENDIDO ALEATORIO O MULTIPLE DETECTADO"),
    ("P0301", "FALLO DE ENCENDIDO EN EL CILINDRO 1"),
    ("P0302", "FALLO DE ENCENDIDO EN EL CILINDRO 2"),
    ("P0340", "SENSOR DE POSICION DEL ARBOL DE LEVAS: CIRCUITO"),
    ("P0420", "EFICIENCIA DEL CATALIZADOR BAJO EL UMBRAL (BANCO 1)"),
    ("P0442", "SISTEMA EVAPORATIVO: FUGA PEQUEÑA DETECTADA"),
    ("P0455", "SISTEMA EVAPORATIVO: FUGA GRANDE DETECTADA"),
    ("P0500", "SENSOR DE VELOCIDAD DEL VEHICULO"),
    ("P0506", "RALENTI: RPM MENOR A LO ESPERADO"),
    ("P0700", "SISTEMA DE CONTROL DE LA TRANSMISION: FALLA"),
]

TAGS = [("A1B2C3D40017", "VÍCTOR MANUEL CUYA RAMOS", "LICENCIA A-IIIc Q40521874"),
        ("A1B2C3D40018", "JULIO CÉSAR PALACIOS NIETO", "LICENCIA A-IIIb Q41763920")]


def company():
    w("-- Distributor and users")
    insert("distribuidores", ["CODIGO", "DESCRIPCION", "ZANDRIVO", "NUMERO_CORTO", "LOGOTIPO", "PRODUCTO", "OBD2", "PAIS"],
           [(DISTRIBUIDOR, "ANDES GPS PERÚ S.A.C.", 1, "4455", logo_picture(), None, 1, "PE")])
    cols = ["CODIGO", "CI_RUC", "DESCRIPCION", "TELEFONO", "CELULAR", "EMAIL", "CONTACTO", "CONT_TELEFONO", "USUARIO",
            "CLAVE", "NRO_SMS", "NRO_SMS_RESP", "NRO_SMS_CERCA", "IPFIJA", "ACTIVAR_SMS", "ACTIVAR_MAIL", "ACTIVO",
            "DISTRIBUIDOR", "ACTIVAR_CONTROLES", "VADAVOVARUDU", "CANDADOS", "CARTERA", "KML", "SUPERUSUARIO",
            "COD_SUPERUSUARIO", "COLOR_POI", "FLOTA", "CLAVE_KELVO", "MENSAJE_REINICIO", "LOGO", "ROL_USUARIO",
            "CADUCIDAD", "NOMBRE_ENTIDAD", "TELEFONO_ENTIDAD", "DIRECCION_ENTIDAD", "CORREO_ENTIDAD", "ACTIVAR_WHATSAPP"]
    insert("usuarios", cols, [
        (SUPER, "20512345678", "TRANSPORTES Y LOGÍSTICA SAN MARTÍN S.A.C.", "(01)3264150", "987654321",
         "operaciones@sanmartinlogistica.pe", "CARLOS SAN MARTÍN VEGA", "999123456", "demo", PASSWORD,
         200, 50, 30, None, 1, 1, 1, DISTRIBUIDOR, 1, 1, 0, 0, 0, 1, None, 0x0080FF, 1, None, 1, None,
         "ADMINISTRADOR", days_from_today(365), "SAN MARTÍN LOGÍSTICA", "(01)3264150",
         "AV. NICOLÁS AYLLÓN 2450, ATE, LIMA", "gerencia@sanmartinlogistica.pe", 1),
        (MONITOREO, "45127863", "CENTRAL DE MONITOREO - TURNO DÍA", None, "955871234",
         "monitoreo@sanmartinlogistica.pe", "PATRICIA GÓMEZ ARIAS", None, "demo.monitoreo", PASSWORD,
         0, 0, 0, None, 1, 1, 1, DISTRIBUIDOR, 0, 1, 0, 0, 0, 0, SUPER, 0x00A000, 0, None, 0, None,
         "MONITOREO", days_from_today(20, "23:59"), "SAN MARTÍN LOGÍSTICA", "(01)3264151",
         "AV. ARENALES 1120, LINCE, LIMA", "monitoreo@sanmartinlogistica.pe", 0),
        (VISTA, "40988123", "GERENCIA GENERAL - CONSULTA", None, "944210987",
         "gerencia@sanmartinlogistica.pe", "ALBERTO PAREDES LINARES", None, "demo.vista", PASSWORD,
         0, 0, 0, None, 0, 1, 1, DISTRIBUIDOR, 0, 1, 0, 0, 0, 0, SUPER, 0x4040C0, 0, None, 0, None,
         "VISTA", days_from_today(200, "23:59"), "SAN MARTÍN LOGÍSTICA", "(01)3264152",
         "AV. JAVIER PRADO OESTE 757, SAN ISIDRO", "gerencia@sanmartinlogistica.pe", 0),
    ])
    insert("usuarios_kml", ["USUARIO", "URL"], [(SUPER, "https://mapas.sanmartinlogistica.pe/capas/zonas_reparto.kml")])
    insert("usuarios_celulares", ["USUARIO", "CELULAR", "CONTACTO", "ACT"],
           [(SUPER, "51987654321", "CARLOS SAN MARTÍN VEGA", 1)])
    insert("usuarios_mail", ["USUARIO", "EMAIL", "CONTACTO", "ACT"], [
        (SUPER, "operaciones@sanmartinlogistica.pe", "JEFATURA DE OPERACIONES", 1),
        (SUPER, "seguridad@sanmartinlogistica.pe", "SEGURIDAD PATRIMONIAL", 1),
        (MONITOREO, "monitoreo@sanmartinlogistica.pe", "CENTRAL DE MONITOREO", 1)])
    insert("grupos", ["codigo", "usuario", "grupo", "color"], GROUPS)
    w()


def devices():
    w("-- Devices: master rows of the super-user, then the rows shared with the sub-users")
    cols = ["CODIGO", "USUARIO", "ID", "DESCRIPCION", "CONDUCTOR", "FECHA_INGRESO", "FECHA_RENOVACION",
            "FECHA_RECARGA", "CELULAR_SIM", "NRO_SERIE", "TIPO_DISPOSITIVO", "TIPO_PLAN", "SMS_CONTROL", "SMS_SOS",
            "SMS_CORTE_ENERGIA", "RENDIMIENTO_GALON", "ULAT", "ULON", "UVEL", "UFECHA", "UDIRECCION", "UESTADO",
            "V_SENSOR1_MIN", "V_SENSOR1", "HORAS_TOTALES", "UVOLT_EQUIPO", "UVOLT_BAT", "GRUPO", "COPIA",
            "ID_MAIL", "RECORRIDO", "ACTIVO", "ACTIVO_RENOVACION", "PAGADO", "OBSERVACION", "GPS", "SIM_CUENTA",
            "ODOMETRO", "ACC", "BLOQUEO", "SEGUROS", "NRO_FACTURA", "INTERVALO", "TIEMPO_TRABAJO", "HORAGALON",
            "HB", "PROTOCOLO"]
    rows = []
    notes = {1: "UNIDAD CON SENSOR DE COMBUSTIBLE", 8: "EQUIPO DE FRÍO THERMO KING", 10: "TRACTO CON SEMIRREMOLQUE",
             20: "SIN REPORTE DESDE HACE DOS DÍAS - REVISAR INSTALACIÓN", 21: "MOTOR BLOQUEADO POR FALTA DE PAGO",
             25: "DADO DE BAJA - RENOVACIÓN VENCIDA"}
    for d in DEVICES:
        base = NODES[d.base]
        hours = round(2500 + d.n * 311.5, 1)
        truck = d.tipo not in (22, 45)
        for user, group, copia, code in [(SUPER, d.group, 0, 70000 + d.n)] + [
                (u, g, 1, 70100 + d.n + 30 * i) for i, (u, g) in enumerate(d.copies)]:
            rows.append((
                code, user, d.id, d.desc, d.driver or None, date_from_today(-400 + d.n * 7),
                date_from_today(-45 if not d.active else 120 + d.n * 5), date_from_today(-12), d.sim,
                "SN%07d" % (4100000 + d.n * 37), d.tipo, d.plan, 1 if truck else 0, 1, 1 if truck else 0,
                float(d.yield_), base[0], base[1], 0.0, days_from_today(-20 if not d.active else -1), "0",
                "000000000000", 0.5 if d.fuel else 0.0, 4.5 if d.fuel else 0.0, hours if truck else None,
                12.5, 4.1, group, copia, d.plate, round(d.odo, 2), 1, 1 if d.active else 0, 1,
                notes.get(d.n), 0, "CLARO EMPRESAS" if d.n % 3 else "MOVISTAR NEGOCIOS",
                int(round(d.odo * 1000)), 0 if d.phone else 1, 1 if d.tipo in (2, 12, 26, 48, 8, 18) else 0,
                1 if d.tipo == 33 else 0, "F001-%06d" % (2200 + d.n), 300 if d.phone else (30 if truck else 0),
                int(hours * 3600) if truck else 0, float(d.horagalon), 60 if d.phone else 180,
                "GV" if d.tipo == 26 else ("APP" if d.phone else "GT6")))
    insert("dispositivos", cols, rows)
    w()


PLACES = [  # codigo, usuario, descripcion, node, dlat, dlon, categoria, direccion, notas, color
    (7001, SUPER, "ALMACÉN CENTRAL ATE", "ATE_ALMACEN", 0.0004, 0.0003, "ALMACEN",
     "AV. NICOLÁS AYLLÓN 2450, ATE", "RECEPCIÓN DE 06:00 A 18:00", 0x0000C0),
    (7002, SUPER, "OFICINA PRINCIPAL SAN ISIDRO", "OFICINA_SAN_ISIDRO", 0.0003, -0.0004, "OFICINA",
     "AV. JAVIER PRADO OESTE 757, SAN ISIDRO", "GERENCIA Y CENTRAL DE MONITOREO", None),
    (7003, SUPER, "CLIENTE - BODEGAS DEL CENTRO", "CENTRO_ABANCAY", -0.0003, 0.0004, "CLIENTE",
     "JR. ANDAHUAYLAS 640, CERCADO DE LIMA", "DESCARGA POR JR. HUALLAGA", None),
    (7004, SUPER, "CLIENTE - PLAZA NORTE", "PLAZA_NORTE", 0.0004, -0.0003, "CLIENTE",
     "AV. ALFREDO MENDIOLA 1400, INDEPENDENCIA", "PATIO DE MANIOBRAS 3", None),
    (7005, SUPER, "CLIENTE - MEGAPLAZA", "MEGAPLAZA", -0.0004, 0.0002, "CLIENTE",
     "AV. ALFREDO MENDIOLA 3698, INDEPENDENCIA", None, None),
    (7006, SUPER, "CLIENTE - DISTRIBUIDORA LOS OLIVOS", "LOS_OLIVOS_CLIENTE", 0.0003, 0.0003, "CLIENTE",
     "AV. CARLOS IZAGUIRRE 715, LOS OLIVOS", None, None),
    (7007, SUPER, "CLIENTE - MERCADO COMAS", "TUPAC_COMAS", -0.0003, -0.0003, "CLIENTE",
     "AV. TÚPAC AMARU KM 11, COMAS", "INGRESO POR PUERTA 2", None),
    (7008, SUPER, "CLIENTE - ATOCONGO", "PANAM_SUR_ATOCONGO", 0.0004, 0.0004, "CLIENTE",
     "AV. CIRCUNVALACIÓN 1801, SAN JUAN DE MIRAFLORES", None, None),
    (7009, SUPER, "CLIENTE - VILLA EL SALVADOR", "PANAM_SUR_VES", -0.0004, 0.0003, "CLIENTE",
     "PARQUE INDUSTRIAL MZ. C LT. 12, VILLA EL SALVADOR", None, None),
    (7010, SUPER, "CENTRO LOGÍSTICO LURÍN", "PANAM_SUR_LURIN", 0.0003, -0.0004, "ALMACEN",
     "ANTIGUA PANAMERICANA SUR KM 32, LURÍN", "ALMACÉN DE TERCEROS", 0x0000C0),
    (7011, SUPER, "TERMINAL PORTUARIO DEL CALLAO", "PUERTO_CALLAO", -0.0004, -0.0004, "PUERTO",
     "AV. CONTRALMIRANTE RAYGADA 111, CALLAO", "CITA PREVIA EN BALANZA", 0xC00000),
    (7012, SUPER, "TERMINAL DE CARGA AEROPUERTO", "AEROPUERTO", 0.0004, 0.0004, "AEROPUERTO",
     "AV. ELMER FAUCETT S/N, CALLAO", "CARGA REFRIGERADA", 0xC00000),
    (7013, SUPER, "TALLER MECÁNICO SURQUILLO", "TALLER_SURQUILLO", 0.0003, 0.0002, "TALLER",
     "AV. ANGAMOS ESTE 1520, SURQUILLO", "TALLER CONCESIONARIO", 0x008000),
    (7014, SUPER, "CLIENTE - MIRAFLORES", "OVALO_MIRAFLORES", -0.0003, 0.0004, "CLIENTE",
     "AV. JOSÉ LARCO 345, MIRAFLORES", None, None),
    (7015, SUPER, "GRIFO JAVIER PRADO", "JPRADO_AVIACION", 0.0003, -0.0003, "GRIFO",
     "AV. JAVIER PRADO ESTE 2901, SAN BORJA", "CRÉDITO CORPORATIVO", 0x00C0C0),
    (7016, SUPER, "CLIENTE - SURQUILLO ANGAMOS", "ANGAMOS_AVIACION", -0.0004, -0.0002, "CLIENTE",
     "AV. AVIACIÓN 4250, SURQUILLO", None, None),
    (7021, MONITOREO, "CENTRAL DE MONITOREO", "OFICINA_SAN_ISIDRO", -0.0005, 0.0004, "OFICINA",
     "AV. ARENALES 1120, LINCE", None, None),
    (7022, MONITOREO, "PUNTO DE CONTROL PANAMERICANA NORTE", "PANAM_NORTE_NARANJAL", 0.0005, 0.0005, "CONTROL",
     "PANAMERICANA NORTE KM 22, LOS OLIVOS", None, None),
    (7031, VISTA, "CLUB EMPRESARIAL SAN ISIDRO", "AREQUIPA_ARAMBURU", 0.0004, -0.0006, "OFICINA",
     "AV. PASEO DE LA REPÚBLICA 3211, SAN ISIDRO", None, None),
]
POI = {p[3]: p[0] for p in PLACES if p[1] == SUPER}


def places():
    w("-- Points of interest, circular geofences, polygon fences and routes")
    insert("p_interes", ["codigo", "usuario", "descripcion", "lat", "lon", "categoria", "direccion", "notas",
                         "codigo_punto", "visible", "COLOR_PUNTO"],
           [(c, u, desc, NODES[n][0] + a, NODES[n][1] + b, cat, dirr, notes, c - 7000, 1, col)
            for c, u, desc, n, a, b, cat, dirr, notes, col in PLACES])
    insert("geocercas", ["codigo", "usuario", "descripcion", "c_lat", "c_lon", "radio", "tiempo_max"], [
        (701, SUPER, "ALMACEN CENTRAL ATE", NODES["ATE_ALMACEN"][0], NODES["ATE_ALMACEN"][1], 0.3, "00:45"),
        (702, SUPER, "TERMINAL PORTUARIO CALLAO", NODES["PUERTO_CALLAO"][0], NODES["PUERTO_CALLAO"][1], 0.8, "02:00"),
        (703, SUPER, "AEROPUERTO JORGE CHAVEZ", NODES["AEROPUERTO"][0], NODES["AEROPUERTO"][1], 1.5, "01:30"),
        (711, MONITOREO, "CENTRO LOGISTICO LURIN", NODES["PANAM_SUR_LURIN"][0], NODES["PANAM_SUR_LURIN"][1], 0.5,
         "01:00")])

    def route(*stops):
        pts = []
        for a, b in zip(stops, stops[1:]):
            chain = path(a, b)
            pts.extend(NODES[n] for n in (chain if not pts else chain[1:]))
        return pts

    fences = [  # codigo, descripcion, points, color, max_velocidad, tipo, tolerancia, visible
        (701, "ZONA CENTRO LIMA", [(-12.0400, -77.0420), (-12.0400, -77.0180), (-12.0530, -77.0150),
                                   (-12.0620, -77.0280), (-12.0600, -77.0430)], 0x0000FF, 30, 0, 20, 1),
        (702, "SAN ISIDRO", [(-12.0880, -77.0480), (-12.0870, -77.0240), (-12.1020, -77.0220),
                             (-12.1060, -77.0400), (-12.0980, -77.0500)], 0xFF8000, 40, 0, 20, 1),
        (703, "MIRAFLORES", [(-12.1100, -77.0450), (-12.1110, -77.0200), (-12.1330, -77.0180),
                             (-12.1320, -77.0330), (-12.1230, -77.0470)], 0x00C000, 40, 0, 20, 1),
        (704, "ALMACEN ATE", [(-12.0462, -76.9540), (-12.0460, -76.9498), (-12.0498, -76.9496),
                              (-12.0500, -76.9542)], 0x800080, 15, 0, 20, 1),
        (705, "TERMINAL CALLAO", [(-12.0460, -77.1480), (-12.0450, -77.1350), (-12.0580, -77.1340),
                                  (-12.0590, -77.1470)], 0x804000, 20, 0, 20, 1),
        (706, "RUTA ATE-CALLAO", route("ATE_ALMACEN", "PUERTO_CALLAO"), 0x800000, 80, 1, 80, 1),
        (707, "RUTA PANAM SUR", route("ATE_ALMACEN", "PANAM_SUR_LURIN"), 0x008080, 90, 1, 100, 0),
    ]
    insert("cercas", ["codigo", "usuario", "descripcion", "color", "opacidad", "visible", "max_velocidad", "cerca",
                      "tipo", "tolerancia"],
           [(c, SUPER, desc, col, 0.5, vis, vmax, polyline(pts).encode("ascii"), tipo, tol)
            for c, desc, pts, col, vmax, tipo, tol, vis in fences])
    links = [(1, 701, 1, 1), (2, 701, 1, 1), (3, 701, 1, 0), (18, 701, 1, 1), (7, 702, 1, 0), (11, 702, 0, 1),
             (8, 705, 1, 1), (10, 705, 1, 1), (8, 706, 1, 1), (10, 706, 1, 1), (4, 707, 1, 1), (17, 707, 1, 1),
             (1, 704, 0, 1), (2, 704, 0, 1), (4, 704, 0, 1), (14, 703, 1, 0)]
    insert("dispositivo_cerca", ["id", "cerca", "sms_entra", "sms_sale", "estado"],
           [(Raw(DEV[n].var), c, e, s, 0) for n, c, e, s in links])
    w()


def history():
    w("-- Positions")
    cols = ["ID_DISPOSITIVO", "FECHA", "LAT", "LON", "VELOCIDAD", "VOLT_EQUIPO", "SENSOR1", "SENSOR2", "ESTADO",
            "VOLT_BAT", "DIRECCION", "RECORRIDO"]
    for s in SIMS.values():
        d = s.d
        insert("historial", cols, [
            (Raw(d.var), at(r.day, r.sec), round(r.lat, 6), round(r.lon, 6), r.vel, r.veq, r.s1, r.s2, r.estado,
             r.vbat, float(r.course), r.odo) for r in s.rows], chunk=500)
    w()


INCIDENTS = [  # device, day, hour, alert (TIPO 1), attended, note
    (4, 2, 10.2, "BOTON SOS", 1, "CONDUCTOR REPORTA INTENTO DE ROBO EN ATOCONGO; SE COORDINÓ CON LA COMISARÍA"),
    (20, 2, 11.6, "CORTE DE ENERGIA EXTERNA", 0, None),
    (1, 1, 9.1, "BATERIA BAJA", 1, "BATERÍA DEL CAMIÓN CAMBIADA EN RUTA"),
    (9, 1, 8.0, "ALERTA DE TEMPERATURA", 1, "PUERTA ABIERTA DURANTE LA DESCARGA EN AEROPUERTO"),
    (17, 3, 12.5, "ALARMA DE IMPACTO", 1, "GOLPE LEVE EN PATIO DE LURÍN, SIN DAÑOS"),
    (5, 3, 9.8, "CORTE DE ENERGIA EXTERNA", 1, "MANTENIMIENTO DEL TALLER DESCONECTÓ LA BATERÍA"),
    (12, 0, 9.0, "BOTON SOS", 0, None),
    (3, 0, 8.6, "CORTE DE ENERGIA EXTERNA", 0, None),
    (10, 0, 7.2, "ALERTA DE TEMPERATURA", 0, None),
]


def alerts():
    w("-- Alerts, events and infractions at the positions where they happened")
    cols = ["ID_DISPOSITIVO", "ALERTA", "FECHA", "LAT", "LON", "VEL", "ESTADO", "OBSERVACION", "TIPO",
            "DISTRIBUIDOR", "OBSERVACION_ATENDIDA"]
    rows = []
    for s in SIMS.values():
        for r, name, tipo in s.events:
            rows.append((Raw(s.d.var), name, at(r.day, r.sec), round(r.lat, 6), round(r.lon, 6), r.vel,
                         1 if r.day >= 1 and tipo != 1 else 0, None, tipo, DISTRIBUIDOR, None))
    for n, day, hour, name, done, note in INCIDENTS:
        cands = [r for r in SIMS[n].rows if r.day == day]
        r = min(cands, key=lambda r: abs(r.sec - hour * 3600))
        rows.append((Raw(DEV[n].var), name, at(r.day, r.sec), round(r.lat, 6), round(r.lon, 6), r.vel, done,
                     note, 1, DISTRIBUIDOR, note))
    for r in [r for r in SIMS[6].rows if r.day == 0 and r.sec > 17 * 3600][:1]:
        rows.append((Raw(DEV[6].var), "SIN SEÑAL GPS", at(r.day, r.sec), round(r.lat, 6), round(r.lon, 6), 0.0, 0,
                     None, 2, DISTRIBUIDOR, None))
    insert("alertas", cols, rows)
    w("-- Two alerts shortly before the moment of loading, wherever the device was")
    for n, minutes, name in ((4, 35, "BOTON SOS"), (21, 12, "CORTE DE ENERGIA EXTERNA")):
        w("INSERT INTO alertas (ID_DISPOSITIVO, ALERTA, FECHA, LAT, LON, VEL, ESTADO, TIPO, DISTRIBUIDOR)")
        w("SELECT ID_DISPOSITIVO, %s, FECHA, LAT, LON, VELOCIDAD, 0, 1, %d FROM historial" % (q(name), DISTRIBUIDOR))
        w(" WHERE ID_DISPOSITIVO = %s AND FECHA <= @ahora - INTERVAL %d MINUTE ORDER BY FECHA DESC LIMIT 1;"
          % (DEV[n].var, minutes))
    w()


def vehicle_records():
    w("-- Vehicle cards, drivers, technical log, photos and tasks")
    makes = {26: ("CAMION", "HINO 300 716"), 12: ("FURGON", "HYUNDAI H100"), 18: ("CAMION", "ISUZU NPR 75L"),
             14: ("CAMIONETA", "TOYOTA HILUX 4X4"), 48: ("FURGON FRIGORIFICO", "JAC N56"), 2: ("AUTOMOVIL", "TOYOTA CAMRY"),
             33: ("CAMIONETA", "KIA SPORTAGE"), 45: ("MOTOCICLETA", "HONDA XR150L"), 28: ("MINIVAN", "NISSAN NV350"),
             8: ("CAMION", "MERCEDES-BENZ ATEGO 1726"), 3: ("FURGON", "FOTON AUMARK")}
    colors = ["BLANCO", "BLANCO", "PLATA", "ROJO", "AZUL", "NEGRO", "GRIS"]
    cards, drivers, tech = [], [], []
    blood = ["O+", "O+", "A+", "B+", "O-", "AB+"]
    zones = {701: "LIMA NORTE", 702: "LIMA SUR", 703: "CALLAO", 704: "SAN ISIDRO", 705: "LIMA", 706: "LIMA CENTRO"}
    for d in DEVICES:
        if d.phone:
            continue
        kind, model = makes[d.tipo]
        cards.append((Raw(d.var), "UNID-%03d" % d.n, kind, "9BM%014d" % (38416000000 + d.n * 977), "M%09d" % (7712000 + d.n * 53),
                      colors[d.n % len(colors)], 2016 + d.n % 9, model, d.desc.split(" - ")[-1]))
        if d.driver:
            drivers.append((Raw(d.var), SUPER, blood[d.n % len(blood)], "A-IIIb" if kind.startswith("CAMION") else "A-IIa",
                            "9%08d" % (61000000 + d.n * 4411), "JR. LOS ÁLAMOS %d, %s" % (100 + d.n * 17, zones[d.group]),
                            plain(d.driver.split()[0]).lower() + "%d@correo.pe" % d.n, "SEGUROS ANDINOS S.A.",
                            date_from_today(-30 + d.n * 41), "USO DE LENTES" if d.n % 4 == 0 else "SIN RESTRICCIONES",
                            zones[d.group], "LIMA", "DNI %08d" % (40000000 + d.n * 12345)))
        tech.append((Raw(d.var), days_from_today(-400 + d.n * 7, "10:30"), "INSTALACION",
                     "EQUIPO INSTALADO DETRÁS DEL TABLERO, ANTENA GPS BAJO PARABRISAS", "OI-%05d" % (1200 + d.n), 1,
                     1 if d.tipo == 33 else 0, 1, 1 if d.tipo in (2, 12, 26, 48, 8, 18) else 0, 1 if d.tipo in (14, 28) else 0,
                     0, "CORTE DE MOTOR EN BOMBA DE COMBUSTIBLE" if d.tipo in (12, 26) else None))
    tech.append((Raw(DEV[20].var), days_from_today(-1, "16:00"), "MANTENIMIENTO",
                 "SE PROGRAMA REVISIÓN: EQUIPO SIN REPORTE DESDE HACE DOS DÍAS", "OI-01533", 0, 0, 0, 1, 0, 0,
                 "POSIBLE DESCONEXIÓN DE LA BATERÍA"))
    insert("datosVehiculo", ["ID_DISPOSITIVO", "CODIGO_INSTITUCIONAL", "TIPO_AUTOMOTOR", "CHASIS", "MOTOR", "COLOR",
                             "ANIO", "MARCA_MODELO", "UNIDAD"], cards)
    insert("datos_conductor", ["ID", "USUARIO", "TIPO_SANGRE", "TIPO_LICENCIA", "TELEFONO", "DIRECCION", "EMAIL",
                               "EMPRESA_SEGUROS", "EXPIRACION_LICENCIA", "RESTRICCION_LICENCIA", "ZONA", "CIUDAD",
                               "DATOS_EXTRA"], drivers)
    insert("detalle_tecnico", ["id", "fecha", "accion", "respuesta", "orden_instalacion", "pagado", "apertura_seguros",
                               "panico", "bloqueo", "obd", "microfono", "observacion"], tech)
    body = {1: (230, 230, 230), 2: (230, 230, 230), 8: (245, 245, 245), 11: (40, 40, 40), 12: (150, 20, 30),
            13: (60, 60, 70), 7: (200, 200, 205)}
    insert("dispositivo_foto", ["ID", "FOTO"], [(Raw(DEV[n].var), vehicle_picture(c)) for n, c in body.items()])
    tasks = [
        (7, "REVISAR LLANTA DE REPUESTO Y HERRAMIENTAS", 1, -2, -2, "CONFORME"),
        (7, "ENTREGAR DOCUMENTOS EN OFICINA SAN ISIDRO", 0, 1, None, None),
        (1, "LLEVAR UNIDAD A LAVADO", 0, 2, None, None),
        (1, "RECOGER GUÍAS FIRMADAS DE PLAZA NORTE", 1, -1, -1, "ENTREGADAS A CONTABILIDAD"),
        (8, "CALIBRAR TERMÓGRAFO DEL EQUIPO DE FRÍO", 0, 3, None, None),
    ]
    insert("actividad_aisgnada_vehiculo", ["ID_DISPOSITIVO", "USUARIO", "ACTIVIDAD", "CUMPLIDO", "FECHA_MAXIMA",
                                           "FECHA_CUMPLIMIENTO", "OBSERVACIONES"],
           [(Raw(DEV[n].var), SUPER, a, c, days_from_today(m, "18:00"), None if f is None else days_from_today(f, "15:30"), o)
            for n, a, c, m, f, o in tasks])
    w()


def commands():
    w("-- Command queue, answers and reboot SMS")
    insert("comandos_gprs", ["USUARIO", "ID_DISPOSITIVO", "COMANDO", "ENVIADO", "FECHA"], [
        ("demo", Raw(DEV[21].var), "RELAY,1#", 1, at(1, 19 * 3600 + 25 * 60)),
        ("demo", Raw(DEV[1].var), "AT+GTOUT=,1,,,,,,0,,,,,,,FFFF$", 1, at(2, 16 * 3600 + 5 * 60)),
        ("demo", Raw(DEV[1].var), "AT+GTOUT=,0,,,,,,0,,,,,,,FFFF$", 1, at(2, 16 * 3600 + 9 * 60)),
        ("demo", Raw(DEV[18].var), "*123456,200,20,999#", 1, at(1, 9 * 3600)),
        ("demo", Raw(DEV[18].var), "*123456,200,10,999#", 0, Raw("@ahora - INTERVAL 3 MINUTE"))])
    insert("resp_dispositivos", ["ID", "TRAMA", "FECHA_REGISTRO", "FECHA_RESP"], [
        (Raw(DEV[21].var), "RELAY=1,OK", at(1, 19 * 3600 + 25 * 60), at(1, 19 * 3600 + 26 * 60)),
        (Raw(DEV[1].var), "+ACK:GTOUT,270703,864507031245871,,0001,20250101160614,11F0$",
         at(2, 16 * 3600 + 5 * 60), at(2, 16 * 3600 + 6 * 60)),
        (Raw(DEV[1].var), "+ACK:GTOUT,270703,864507031245871,,0002,20250101161011,11F1$",
         at(2, 16 * 3600 + 9 * 60), at(2, 16 * 3600 + 10 * 60)),
        (Raw(DEV[18].var), "PHOTO INTERVAL=20 OK", at(1, 9 * 3600), at(1, 9 * 3600 + 40))])
    insert("historial_mensajes", ["FECHA", "TIPO_DISPOSITIVO", "MENSAJE", "TIPO_MENSAJE", "CANTIDAD_MENSAJES",
                                  "NUMERO", "ID_DISPOSITIVO"],
           [(at(1, 7 * 3600 + 50 * 60), "GV300", "AT+GTRTO=*****,3,,,,,,FFFF$", "REINICIO", 1, DEV[2].sim, Raw(DEV[2].var))])
    w()


def maintenance():
    w("-- Maintenance kinds of the company, orders, cost vouchers")
    insert("mantenimiento_eventos", ["codigo", "distribuidor", "usuario", "evento"], [
        (7011, DISTRIBUIDOR, SUPER, "REVISION EQUIPO DE FRIO"), (7012, DISTRIBUIDOR, SUPER, "LAVADO Y DESINFECCION")])
    odo = {n: int(DEV[n].odo) for n in DEV}
    cols = ["codigo", "distribuidor", "usuario", "id", "evento", "tipo", "estado_aprobacion", "km_inicio",
            "fecha_actual", "km_evento", "acumulador_km", "horas_inicio", "horas_evento", "acumulador_horas",
            "alerta_sms", "notificacion_email", "realizado", "fecha_fin", "observacion", "costo_estimado", "taller",
            "fecha_mantenimiento", "notificacion"]
    rows = [
        (7101, 9001, 1, "PREVENTIVO", "APROBADO", odo[1] - 5120, -60, 5000, 5120.4, None, None, 0, 1, 1, 0, 60,
         "ACEITE 15W40 Y FILTROS", 480.0, "TALLER MECÁNICO SURQUILLO", None, "SIEMPRE"),
        (7102, 9003, 2, "PREVENTIVO", "EN_PROCESO", odo[2] - 2400, -90, 10000, 2400.0, None, None, 0, 1, 1, 0, -3,
         "PASTILLAS Y DISCOS DELANTEROS", 950.0, "TALLER MECÁNICO SURQUILLO", None, "SIEMPRE"),
        (7103, 9002, 3, "PREVENTIVO", "APROBADO", odo[3] - 7000, -120, 0, 7000.0, None, None, 0, 1, 1, 0, 10,
         "CAMBIO DE 4 LLANTAS 195R15", 1680.0, "LLANTAS DEL SUR", None, "UNA VEZ"),
        (7104, 7011, 8, "PREVENTIVO", "APROBADO", odo[8] - 3300, -40, 0, 3300.0, 5600.0, 250.0, 180.5, 1, 1, 0, 90,
         "REVISIÓN DEL COMPRESOR Y GAS REFRIGERANTE", 1200.0, "FRÍO INDUSTRIAL S.A.C.", None, "SIEMPRE"),
        (7105, 9005, 11, "PREVENTIVO", "BORRADOR", odo[11] - 3500, -30, 10000, 3500.0, None, None, 0, 1, 0, 0, 120,
         "MANTENIMIENTO DE LOS 60 000 KM", 1500.0, "CONCESIONARIO TOYOTA", None, "SIEMPRE"),
        (7106, 9003, 7, "CORRECTIVO", "EN_PROCESO", odo[7] - 150, -4, 0, 150.0, None, None, 0, 1, 1, 0, 2,
         "RUIDO EN FRENOS POSTERIORES", 850.0, "TALLER MECÁNICO SURQUILLO", None, "UNA VEZ"),
        (7107, 9001, 10, "PREVENTIVO", "APROBADO", odo[10] - 14200, -75, 15000, 14210.0, 9800.0, 400.0, 395.0, 1, 1, 0,
         30, "ACEITE SINTÉTICO 15W40 - TRACTO", 1350.0, "VOLVO PERÚ", None, "SIEMPRE"),
        (7108, 9001, 1, "PREVENTIVO", "COMPLETADO", odo[1] - 10500, -100, 5000, 5020.0, None, None, 0, 1, 0, 1, -35,
         "CAMBIO DE ACEITE ANTERIOR", 450.0, "TALLER MECÁNICO SURQUILLO", -40, "SIEMPRE"),
        (7109, 9004, 4, "PREVENTIVO", "COMPLETADO", odo[4] - 9000, -80, 0, 1800.0, None, None, 0, 1, 0, 1, -25,
         "ALINEACIÓN Y BALANCEO", 180.0, "LLANTAS DEL SUR", -20, "SIEMPRE"),
        (7110, 7012, 9, "PREVENTIVO", "COMPLETADO", odo[9] - 600, -15, 0, 600.0, None, None, 0, 1, 0, 1, -4,
         "DESINFECCIÓN DE LA CÁMARA DE FRÍO", 220.0, "SANITIZA PERÚ", -5, "NINGUNA"),
    ]
    insert("mantenimientos", cols, [
        (c, DISTRIBUIDOR, SUPER, Raw(DEV[n].var), ev, tipo, est, kmi, date_from_today(fa), kme, acu, hi, he, ah, sms,
         mail, done, days_from_today(ff, "18:00"), obs, cost, taller, None if fm is None else date_from_today(fm), notif)
        for c, ev, n, tipo, est, kmi, fa, kme, acu, hi, he, ah, sms, mail, done, ff, obs, cost, taller, fm, notif in rows])
    insert("documento_mantenimiento", ["ID", "MANTENIMIENTO", "COSTO", "FOTO", "FECHA", "USUARIO"], [
        (Raw(DEV[1].var), 7108, 465.50, document_picture(1), days_from_today(-40, "17:20"), SUPER),
        (Raw(DEV[4].var), 7109, 180.00, document_picture(2), days_from_today(-20, "11:05"), SUPER),
        (Raw(DEV[9].var), 7110, 236.00, document_picture(3), days_from_today(-5, "16:40"), SUPER)])
    w()
    w("-- Document kinds of the company, vehicle and driver documents")
    insert("tipos_documento", ["codigo", "distribuidor", "usuario", "nombre", "dias_alerta", "aplica_vehiculo",
                               "aplica_conductor", "activo"], [
        (7201, DISTRIBUIDOR, SUPER, "PERMISO DE CARGA MTC", 60, 1, 0, 1),
        (7202, DISTRIBUIDOR, SUPER, "CERTIFICADO SANITARIO DIGESA", 30, 1, 0, 0),
        (7203, DISTRIBUIDOR, SUPER, "CERTIFICADO DE MANEJO DEFENSIVO", 20, 0, 1, 1)])
    docs = []
    for n, kind, title, exp, img in [
            (1, 9101, "SOAT 2024-2025", 12, True), (1, 9102, "REVISIÓN TÉCNICA ANUAL", 160, False),
            (2, 9101, "SOAT 2024-2025", -5, True), (3, 9101, "SOAT 2025-2026", 220, False),
            (4, 9102, "REVISIÓN TÉCNICA SEMESTRAL", 25, False), (8, 7201, "PERMISO MTC CARGA REFRIGERADA", 45, True),
            (10, 9105, "PÓLIZA VEHICULAR TRACTO", 300, False), (11, 9101, "SOAT 2025-2026", 31, False),
            (13, 9103, "TARJETA DE IDENTIFICACIÓN VEHICULAR", None, False), (17, 9102, "REVISIÓN TÉCNICA", 3, False)]:
        docs.append((Raw(DEV[n].var), title, kind, None if exp is None else days_from_today(exp - 365),
                     None if exp is None else days_from_today(exp), "UNIDAD " + DEV[n].plate, "CARLOS SAN MARTÍN VEGA",
                     "operaciones@sanmartinlogistica.pe", SUPER, DISTRIBUIDOR,
                     document_picture(10 + n) if img else None, 150.0 if kind == 9101 else None))
    insert("documentos_dispositivo", ["ID_DISPOSITIVO", "TITULO_DOCUMENTO", "tipo_documento", "FECHA_EXPEDICION",
                                      "FECHA_EXPIRACION", "DESCRIPCION", "responsable", "email_responsable", "usuario",
                                      "distribuidor", "DOCUMENTO", "COSTO"], docs)
    insert("documentos_conductor", ["ID_CONDUCTOR", "tipo_documento", "TITULO_DOCUMENTO", "FECHA_EXPEDICION",
                                    "FECHA_EXPIRACION", "DESCRIPCION", "responsable", "email_responsable", "usuario",
                                    "distribuidor"], [
        ("%08d" % (40000000 + n * 12345), kind, title, days_from_today(exp - 1460), days_from_today(exp),
         DEV[n].driver, "RECURSOS HUMANOS", "rrhh@sanmartinlogistica.pe", SUPER, DISTRIBUIDOR)
        for n, kind, title, exp in [(1, 9104, "LICENCIA A-IIIb", 400), (4, 9104, "LICENCIA A-IIIb", 18),
                                    (10, 9104, "LICENCIA A-IIIc", -10), (17, 9104, "LICENCIA A-IIIc", 700),
                                    (4, 7203, "CURSO DE MANEJO DEFENSIVO", 15)]])
    w()


def notifications():
    w("-- Notification subscriptions")
    subs = [(1, 1, 0, 1, 1), (1, 3, 1, 1, 0), (1, 2, 0, 1, 1), (8, 10, 1, 1, 1), (8, 2, 0, 1, 0), (4, 1, 1, 1, 1)]
    insert("dispositivo_sms", ["USUARIO", "ID", "ALERTA", "ACT", "ACT_MAIL", "ACT_WHATSAPP"],
           [(SUPER, Raw(DEV[n].var), a, s, m, wa) for n, a, s, m, wa in subs])
    rules = [(SUPER, Raw(DEV[1].var), "EXCESO DE VELOCIDAD", day, "07:00", "19:00", 1)
             for day in ("LUNES", "MARTES", "MIERCOLES", "JUEVES", "VIERNES")]
    rules.append((SUPER, Raw(DEV[1].var), "EXCESO DE VELOCIDAD", "SABADO", "08:00", "13:00", 0))
    insert("reglas_notificaciones", ["USUARIO", "ID", "ALERTA", "DIA", "HORA_INICIO", "HORA_FIN", "ACT"], rules)
    w()


def obd():
    w("-- OBD trackers: odometer rows, trips, parameter history, trouble codes, fuel readings")
    cols = ["codigo", "id", "fecha", "km_ajuste", "rpm", "odometro", "consumo", "temperatura", "odometro2", "porc_ajuste"]
    rows, trips, pids, fuel = [], [], [], []
    for code, n, adj, porc in ((7301, 7, 0.0, 0.0), (7302, 13, 1500.0, 2.0)):
        s = SIMS[n]
        last = [r for r in s.rows if r.day > 0][-1]
        rows.append((code, Raw(DEV[n].var), at(last.day, last.sec), adj, 820, round(last.odo * 0.97, 1), 64.0, 88.0,
                     round(last.odo, 1), porc))
        for day, t0, t1, o0, o1, _top in s.trips:
            if day == 0:
                continue
            km = o1 - o0
            trips.append((code, at(day, t0), at(day, t1), int(o0 * 1000), int(km * 1000), 0.0, round(km / 10.5, 2)))
        level, acc = 78.0, 1520.0
        prev = None
        for r in s.rows:
            if r.day == 0 or not r.ign or r.sec % 900 >= 60:
                continue
            level = max(12.0, level - RNG.uniform(0.2, 0.9))
            rpm = int(750 + r.vel * 32 + RNG.uniform(-60, 60)) if r.vel > 0 else 780
            pids.append((code, at(r.day, r.sec), rpm, round(r.odo * 0.97, 1), round(level, 1), round(RNG.uniform(84, 93), 1)))
            if prev is not None:
                acc += max(0.0, (r.odo - prev.odo) / 10.5)
            prev = r
            fuel.append((Raw(DEV[n].var), at(r.day, r.sec), round(acc, 2), round(RNG.uniform(8.5, 12.5), 2),
                         round(level, 1), rpm, round(level * 0.7, 1)))
    insert("obd2", cols, rows)
    insert("obd2_recorridos", ["obd2", "fecha_acc", "fecha", "odo1", "odo2", "fuel1", "fuel2"], trips)
    insert("obd2_PIDs", ["obd2", "fecha", "rpm", "odometro", "consumo", "temperatura"], pids)
    insert("obd2_dtcs", ["obd2", "fecha", "dtcs"], [
        (7301, at(2, 8 * 3600 + 15 * 60), "0300,1234,0420"), (7301, at(1, 9 * 3600 + 40 * 60), "0171"),
        (7302, at(3, 17 * 3600), "0128")])
    insert("consumo_combustible", ["ID_DISPOSITIVO", "FECHA", "C_COMBUSTIBLE", "P_COMBUSTIBLE", "NIVEL_COMBUSTIBLE",
                                   "RPM", "NIVEL_LITROS"], fuel)
    log = []
    for r in SIMS[16].rows:
        if r.day == 0 or r.sec % 900 >= 60:
            continue
        log.append((Raw(DEV[16].var), at(r.day, r.sec), round(r.lat, 6), round(r.lon, 6), int(r.odo * 1000),
                    int(r.odo * 95), 18 if r.vel > 0 else 2, 138 if r.ign else 124,
                    int(750 + r.vel * 30) if r.ign else 0, int(r.vel), 42 if r.ign else 0, 98 if r.ign else 0,
                    89 if r.ign else 30, 34, 38 if r.ign else 0, 18 if r.ign else 0, 56))
    insert("obd_totemtek", ["ID", "FECHA", "LAT", "LON", "ODOMETRO", "FUEL_TOTAL", "FUEL_HORA", "VBAT", "RPM", "VEL",
                            "AIF", "IAP", "C_TEMP", "I_TEMP", "ENGINELOAD", "TP", "FUEL_TANK"], log)
    w()


def tags_and_shifts():
    w("-- Tag readings and work shifts of the AVL08 truck")
    insert("registro_rfid", ["COD_RFID", "DESC1", "DESC2"], TAGS)
    s = SIMS[17]
    reads, shifts = [], []
    by_day = {}
    for day, t0, t1, o0, o1, _top in s.trips:
        by_day.setdefault(day, []).append((t0, t1, o0, o1))
    for day, trips in sorted(by_day.items(), reverse=True):
        first = trips[0]
        tag = TAGS[0][0] if day != 2 else TAGS[1][0]
        r = next(r for r in s.rows if r.day == day and r.sec >= first[0])
        reads.append((Raw(DEV[17].var), at(day, first[0] + 20), tag, round(r.lat, 6), round(r.lon, 6)))
        if day > 0:
            shifts.append((Raw(DEV[17].var), at(day, first[0]), at(day, trips[-1][1]),
                           round(trips[-1][3] - first[2], 2), 0))
    insert("rfid", ["ID", "FECHA", "COD_RFID", "LAT", "LON"], reads)
    insert("jornadas", ["id", "inicio_jornada", "fin_jornada", "kms", "activa"], shifts)
    w()


def photos():
    w("-- Camera photos")
    s = SIMS[18]
    rows = [(Raw(DEV[18].var), at(day, t0 + 120), scene_picture(i)) for i, (day, t0, _end, _place) in enumerate(s.stops)]
    insert("fotos", ["id", "fecha", "foto"], rows)
    w()


def padlocks():
    w("-- Padlock trips (the accounts have the padlock flag off; rows kept for the reports)")
    insert("candados_puertos", ["codigo", "usuario", "puerto"], [
        (7401, SUPER, "TERMINAL PORTUARIO DEL CALLAO"), (7402, SUPER, "DEPÓSITO TEMPORAL VENTANILLA"),
        (7403, SUPER, "ALMACÉN CENTRAL ATE")])
    insert("candados_clientes", ["codigo", "usuario", "cliente"], [
        (7411, SUPER, "AGROEXPORTADORA DEL SUR S.A.C."), (7412, SUPER, "TEXTILES ANDINOS S.A.")])
    insert("candados_vehiculos", ["codigo", "usuario", "vehiculo"], [(7421, SUPER, "TRACTO VOLVO F5B-902")])
    insert("candados_conductores", ["codigo", "usuario", "conductor"], [(7431, SUPER, "DANIEL ROJAS CONDORI")])
    insert("candados_registro", ["codigo", "usuario", "nro_orden", "grupo", "dispositivo", "id_dispositivo", "contenedor",
                                 "p_salida", "sello_salida", "p_carga", "sello_carga", "p_entrega", "sello_entrega",
                                 "fecha_inicio", "fecha_fin", "estado", "cliente"], [
        (7441, SUPER, 1031, "CADENA DE FRIO", "CANDADO 03", Raw(DEV[10].var), "MSKU 482913-7", 7403, "S-881204", 7403,
         "S-881205", 7401, "S-881206", at(2, 5 * 3600 + 40 * 60), at(2, 10 * 3600), "TERMINADO", 7411)])
    insert("candados_reg_veh", ["codigo", "registro", "vehiculo", "observacion"], [(7451, 7441, 7421, "SIN NOVEDAD")])
    insert("candados_reg_con", ["codigo", "registro", "conductor", "observacion"], [(7461, 7441, 7431, "TURNO MADRUGADA")])
    w()


def orders():
    w("-- Mobilization orders")
    cols = ["ID_DISPOSITIVO", "MODELO_VEHICULO", "OBSERVACION", "FECHA_CREACION", "FECHA_INICIO", "FECHA_FIN",
            "NUMERO_OCUPANTES", "PLACA", "COLOR", "PROCEDENCIA", "DESTINO", "COMISION", "NOMBRE_SOLICITANTE",
            "CARGO_SOLICITANTE", "USUARIO", "ESTADO", "CONDUCTOR", "TIPO_VEHICULO", "NUMERO_ORDEN",
            "DESCRIPCION_VEHICULO", "NOMBRE_RESPONSABLE", "CARGO_RESPONSABLE"]
    rows = []
    for n, state, created, start, end, occ, orig, dest, why, num in [
            (13, "FINALIZADA", -6, (-5, "08:00"), (-5, "18:30"), 3, "SAN ISIDRO", "LURÍN", "AUDITORÍA DE INVENTARIO", "0041"),
            (7, "EN EJECUCION", -1, (0, "08:30"), (0, "19:00"), 2, "ATE", "INDEPENDENCIA", "SUPERVISIÓN DE ENTREGAS", "0042"),
            (11, "ACEPTADA", 0, (1, "07:00"), (1, "13:00"), 4, "SAN ISIDRO", "CALLAO", "REUNIÓN CON NAVIERA", "0043"),
            (12, "SOLICITADA", 0, (2, "09:00"), (2, "17:00"), 2, "SANTIAGO DE SURCO", "HUARAL", "VISITA A CLIENTE", "0044")]:
        d = DEV[n]
        rows.append((Raw(d.var), d.desc.split(" - ")[0], None, days_from_today(created, "10:15"),
                     days_from_today(*start), days_from_today(*end), occ, d.plate, "BLANCO", orig, dest, why,
                     "ANA LUCÍA RÍOS VELÁSQUEZ", "GERENTE DE OPERACIONES", SUPER, state, d.driver,
                     "CAMIONETA" if d.tipo in (14, 33) else "AUTOMOVIL", Raw("CONCAT(YEAR(CURDATE()), '-%s')" % num),
                     d.desc, "CARLOS SAN MARTÍN VEGA", "GERENTE GENERAL"))
    insert("om_ordenesmovilizacion", cols, rows)
    w()


def logs():
    w("-- Sign-ins and activity log")
    rows = []
    for user, login, desc, days, pc, ip in [
            (SUPER, "demo", "TRANSPORTES Y LOGÍSTICA SAN MARTÍN S.A.C.", (3, 2, 1, 0), "GERENCIA-PC", "192.168.10.21"),
            (MONITOREO, "demo.monitoreo", "CENTRAL DE MONITOREO - TURNO DÍA", (3, 2, 1, 0), "MONITOREO-01", "192.168.10.35"),
            (VISTA, "demo.vista", "GERENCIA GENERAL - CONSULTA", (2,), "LAPTOP-APAREDES", "192.168.1.14")]:
        for day in days:
            rows.append((at(day, 7 * 3600 + 40 * 60 + user % 7 * 300) if day else Raw("@ahora - INTERVAL 2 HOUR"),
                         login + ":" + desc, "190.235.%d.%d" % (user % 200, 40 + day), ip, pc, "2.7.0.0", user, DISTRIBUIDOR))
    insert("conexiones", ["FECHA", "USUARIO", "IP_INTERNET", "IP_LOCAL", "MAQUINA", "VERSION", "C_USUARIO", "C_DISTRIBUIDOR"], rows)
    insert("bitacora_usuarios", ["USUARIO", "FECHA", "ID", "DESCRIPCION", "APP", "VERSION"], [
        (SUPER, days_from_today(-60, "09:12"), Raw(DEV[1].var), "CREA ORDEN DE TRABAJO", "ZARURUZEZA", "2.7.0.0"),
        (SUPER, days_from_today(-40, "17:25"), Raw(DEV[1].var), "MODIFICA ORDEN DE TRABAJO", "ZARURUZEZA", "2.7.0.0"),
        (SUPER, days_from_today(-4, "11:02"), Raw(DEV[7].var), "CREA ORDEN DE TRABAJO", "ZARURUZEZA", "2.7.0.0"),
        (SUPER, days_from_today(-3, "10:44"), Raw(DEV[2].var), "MODIFICA ORDEN DE TRABAJO", "ZARURUZEZA", "2.7.0.0"),
        (SUPER, days_from_today(-1, "19:24"), Raw(DEV[21].var), "BLOQUEO DE MOTOR", "ZARURUZEZA", "2.7.0.0")])
    w()


def derived():
    ids = in_list(DEMO_IDS)
    w("-- Today stops at the moment of loading")
    for table, col, tcol in (("historial", "ID_DISPOSITIVO", "FECHA"), ("alertas", "ID_DISPOSITIVO", "FECHA"),
                             ("rfid", "ID", "FECHA"), ("fotos", "id", "fecha")):
        w("DELETE FROM %s WHERE %s IN %s AND %s > @ahora;" % (table, col, ids, tcol))
    w()
    w("-- Last state of every row of each device, from its newest position")
    w("""UPDATE dispositivos d
  JOIN (SELECT h.ID_DISPOSITIVO, h.FECHA, h.LAT, h.LON, h.VELOCIDAD, h.ESTADO, h.DIRECCION, h.VOLT_EQUIPO,
               h.VOLT_BAT, h.SENSOR1, h.SENSOR2, h.RECORRIDO
          FROM historial h
          JOIN (SELECT ID_DISPOSITIVO, MAX(FECHA) AS FECHA FROM historial
                 WHERE ID_DISPOSITIVO IN %s GROUP BY ID_DISPOSITIVO) m
            ON m.ID_DISPOSITIVO = h.ID_DISPOSITIVO AND m.FECHA = h.FECHA) u ON u.ID_DISPOSITIVO = d.ID
   SET d.ULAT = u.LAT, d.ULON = u.LON, d.UVEL = u.VELOCIDAD, d.UFECHA = u.FECHA, d.UESTADO = u.ESTADO,
       d.UDIRECCION = CAST(ROUND(u.DIRECCION) AS CHAR), d.UVOLT_EQUIPO = u.VOLT_EQUIPO, d.UVOLT_BAT = u.VOLT_BAT,
       d.USENSOR1 = u.SENSOR1, d.USENSOR2 = u.SENSOR2, d.RECORRIDO = u.RECORRIDO,
       d.ODOMETRO = ROUND(u.RECORRIDO * 1000);""" % ids)
    w("UPDATE dispositivos SET GPS = 1 WHERE ID = %s;" % DEV[6].var)
    w("UPDATE dispositivos SET DORMIDO = 1 WHERE ID = %s;" % DEV[20].var)
    w()
    w("-- Daily distances from the positions")
    w("""INSERT INTO kilometraje (ID, FECHA, KMS, KMS2)
SELECT ID_DISPOSITIVO, DATE(FECHA), ROUND(MAX(RECORRIDO) - MIN(RECORRIDO), 2), ROUND(MAX(RECORRIDO) - MIN(RECORRIDO))
  FROM historial WHERE ID_DISPOSITIVO IN %s GROUP BY ID_DISPOSITIVO, DATE(FECHA);""" % ids)
    w("-- Today's shift of the AVL08 truck, still open")
    w("""INSERT INTO jornadas (id, inicio_jornada, fin_jornada, kms, activa)
SELECT ID_DISPOSITIVO, MIN(FECHA), NULL, ROUND(MAX(RECORRIDO) - MIN(RECORRIDO), 2), 1 FROM historial
 WHERE ID_DISPOSITIVO = %s AND FECHA >= @d0 AND SUBSTRING(ESTADO, 5, 1) = '1' GROUP BY ID_DISPOSITIVO;""" % DEV[17].var)
    w()


def clock_ins():
    w("-- Remote clock-ins of the phones and their planned visits")
    w("USE dazeziziza;")
    phones = in_list([d.id for d in PHONES])
    w("DELETE FROM vyq_tracker WHERE ID IN %s;" % phones)
    w("DELETE FROM vyq_tracker_rutas WHERE ID IN %s;" % phones)
    for d in PHONES:
        w("SET %s = %s;" % (d.var, q(d.id)))
    marks, visits = [], []
    for d in PHONES:
        s = SIMS[d.n]
        for i, (day, t0, t1, place) in enumerate(s.stops):
            lat, lon = NODES[place]
            name = next((p[2] for p in PLACES if p[3] == place and p[1] == SUPER), place)
            for t, what in ((t0 + 90, "INGRESO"), (t1 - 60, "SALIDA")):
                marks.append((Raw(d.var), at(day, t), round(lat + RNG.uniform(-0.0002, 0.0002), 6),
                              round(lon + RNG.uniform(-0.0002, 0.0002), 6),
                              scene_picture(d.n * 100 + i) if what == "INGRESO" and i % 2 == 0 else None,
                              at(day, t - 4), at(day, t + 3), "%s - %s" % (what, name)))
        for day in (1, 0):
            stops = [x for x in s.stops if x[0] == day]
            for j, (_, t0, t1, place) in enumerate(stops):
                h1 = (t0 // 1800) * 1800
                visits.append((Raw(d.var), date_from_today(-day), Raw("SEC_TO_TIME(%d)" % h1),
                               Raw("SEC_TO_TIME(%d)" % (h1 + 5400)),
                               None if day == 0 else Raw("SEC_TO_TIME(%d)" % (t0 + 90)), POI.get(place, 0),
                               0 if day == 0 or j == len(stops) - 1 else 1))
    insert("vyq_tracker", ["ID", "FECHA", "LATITUD", "LONGITUD", "FOTO", "FECHA_TEL", "FECHA_SERVER", "DESCRIPCION"], marks)
    insert("vyq_tracker_rutas", ["ID", "FECHA", "HORA1", "HORA2", "HORA_VISITA", "PUNTO", "VISITADO"], visits)
    w("DELETE FROM vyq_tracker WHERE ID IN %s AND FECHA > @ahora;" % phones)
    w("UPDATE vyq_tracker_rutas SET VISITADO = 1, HORA_VISITA = ADDTIME(HORA1, '00:20:00')")
    w(" WHERE ID IN %s AND FECHA = CURDATE() AND HORA2 < CURTIME();" % phones)
    w()


def complaints():
    w("-- Citizen complaints")
    w("USE denuncias;")
    w("DELETE FROM denuncias_Ciudadania WHERE COD_USUARIO = %d;" % SUPER)
    rows = []
    for i, (hours, ap, no, dni, cel, text, lat, lon) in enumerate([
            (5, "QUISPE HUAMÁN", "MARÍA ROSA", "41236587", "987112233",
             "Camión de reparto estacionado en doble fila en la Av. Arequipa cuadra 27 desde hace 40 minutos, "
             "impide el paso de los buses.", -12.0968, -77.0331),
            (9, "TORRES VEGA", "JOSÉ LUIS", "09876543", "955443322",
             "Unidad de placa BXT-517 circulaba a excesiva velocidad por la Panamericana Norte a la altura del "
             "óvalo Naranjal.", -11.9822, -77.0621),
            (26, "ROJAS CÁRDENAS", "LUCÍA", "46789012", "944556677",
             "Vehículo frigorífico con el motor encendido toda la noche frente a mi vivienda en Ate, el ruido no "
             "deja dormir.", -12.0482, -76.9523),
            (30, "MENDOZA PALACIOS", "CARLOS ALBERTO", "10293847", "933221100",
             "Camioneta blanca se pasó la luz roja en el cruce de Javier Prado con Aviación.", -12.0886, -77.0012),
            (52, "FLORES SALAZAR", "ANA MARÍA", "70123456", "922334455",
             "El conductor de la moto de reparto subió a la vereda en la Av. José Larco.", -12.1196, -77.0298),
            (75, "HUAMANÍ CHÁVEZ", "PEDRO", "43219876", "911223344",
             "Furgón descargando mercadería en zona rígida frente al mercado de Comas, bloquea la ciclovía.",
             -11.9452, -77.0521),
            (98, "CASTILLO RÍOS", "ELENA", "45678123", "900112233",
             "Felicito al conductor del camión de reparto que ayudó a un peatón accidentado en la Av. Túpac Amaru.",
             -12.0171, -77.0502),
            (120, "VARGAS LEÓN", "MIGUEL", "40011223", "988776655",
             "Humo negro saliendo del escape de un camión de la empresa en la Vía de Evitamiento.", -12.0700, -76.9730)]):
        rows.append((SUPER, Raw("@ahora - INTERVAL %d HOUR" % hours), ap, no, "DNI", dni, cel, text, lat, lon,
                     scene_picture(900 + i) if i % 3 == 0 else None))
    insert("denuncias_Ciudadania", ["COD_USUARIO", "FECHA", "APELLIDOS", "NOMBRES", "TIPO_IDENTIFICACION",
                                    "IDENTIFICACON", "CELULAR", "DENUNCIA", "LATITUD", "LONGITUD", "FOTO"], rows)
    w()
    w("USE derozezed;")


def main():
    header()
    cleanup()
    catalogues()
    company()
    devices()
    places()
    history()
    alerts()
    vehicle_records()
    commands()
    maintenance()
    notifications()
    obd()
    tags_and_shifts()
    photos()
    padlocks()
    orders()
    logs()
    derived()
    clock_ins()
    complaints()
    sys.stdout.write("\n".join(OUT) + "\n")


if __name__ == "__main__":
    main()
