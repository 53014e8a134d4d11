-- Securities, prices and valuation: the security catalogue and the tables around it,
-- prices, exchange rates, coupons and indices, the holdings history and the depository
-- events. The back office writes them; the server only reads them.

-- Securities. ID_SKUPINE_FIN is the instrument group of the investor profile.
CREATE TABLE SFVP (
  SfVP SMALLINT NOT NULL PRIMARY KEY,
  SfOsbIzd INTEGER,
  SfFin VARCHAR(1),
  SfGlvEnt VARCHAR(1),
  SfVln VARCHAR(1),
  Krt VARCHAR(10),
  Nzv VARCHAR(80),
  GlvNmn DOUBLE PRECISION,
  SfVltNmn VARCHAR(1),
  SfVlp VARCHAR(1),
  Txt VARCHAR(80),
  ZpdVp DATE,
  SfFip VARCHAR(1),
  Isin VARCHAR(14),
  KrtKDD VARCHAR(12),
  SfGlvEntTrg VARCHAR(1),
  LOTEMS DOUBLE PRECISION,
  CFI VARCHAR(6),
  INTERNA INTEGER,
  POROCANJEBPD VARCHAR(1),
  SfKntGlv SMALLINT,
  SfKntObr SMALLINT,
  NetPrikaz VARCHAR(1),
  ID_SKUPINE_FIN INTEGER
);
-- Securities by short code (the portal's code lists, the code search).
CREATE INDEX SFVP_KRT ON SFVP (Krt);
-- The pickers' search by the start of a short code: a range of byte order (the column's
-- Slovenian order cannot serve LIKE).
CREATE INDEX SFVP_KRT_BYTES ON SFVP (Krt COLLATE "binary");

-- Instrument kinds and fiscal instrument kinds.
CREATE TABLE FIN (
  SfFin VARCHAR(1) NOT NULL PRIMARY KEY,
  NZV VARCHAR(80),
  SFLST VARCHAR(1),
  SFFIS VARCHAR(1)
);

CREATE TABLE FIS (
  SfFis VARCHAR(1) NOT NULL PRIMARY KEY,
  NZV VARCHAR(80)
);

-- Markets; SfTrz is the market kind, SfDrzTrg its country ("S" domestic).
CREATE TABLE TRG (
  SfTrg SMALLINT NOT NULL PRIMARY KEY,
  Nzv VARCHAR(80),
  Krt VARCHAR(10),
  SfTrz VARCHAR(1),
  SfDrzTrg VARCHAR(1)
);
-- The markets of a short code: the price list of a market looks them up once per listed
-- security.
CREATE INDEX TRG_KRT ON TRG (Krt);

-- Listings of securities on markets; DanPrk is empty while listed.
CREATE TABLE KTC (
  SfKtc INTEGER NOT NULL PRIMARY KEY,
  SfVp SMALLINT,
  SfTrg SMALLINT,
  Dan DATE,
  DanPrk DATE
);
CREATE INDEX KTC_SFVP ON KTC (SfVp, Dan);
CREATE INDEX KTC_SFTRG ON KTC (SfTrg, Dan);

-- Investment-fund data per security.
CREATE TABLE SFVPSKL (
  SfVP SMALLINT NOT NULL PRIMARY KEY,
  PvzIn DOUBLE PRECISION,
  PvzOut DOUBLE PRECISION,
  SpIzj VARCHAR(20),
  STOPNKP VARCHAR(1)
);

-- Valuation data of a security from a day on: its valuation market and flag.
CREATE TABLE VPKRO (
  SfVpKro INTEGER NOT NULL PRIMARY KEY,
  SfVp SMALLINT,
  SfTrgVrd SMALLINT,
  Dan DATE,
  SfVrd VARCHAR(1)
);
CREATE INDEX VPKRO_SFVP ON VPKRO (SfVp, Dan, SfVpKro);

-- Prices: one row per security, market and day, possibly several a day (the higher IdTcn
-- is the later row).
CREATE TABLE TCN (
  SfTrg SMALLINT,
  SfVp SMALLINT,
  Dan DATE,
  Tcj DOUBLE PRECISION,
  Spr DOUBLE PRECISION,
  DanSpr DATE,
  TcjBid DOUBLE PRECISION,
  TcjOff DOUBLE PRECISION,
  Pmt1000 DOUBLE PRECISION,
  TcjMax DOUBLE PRECISION,
  TcjMin DOUBLE PRECISION,
  Prv DOUBLE PRECISION,
  Zdn DOUBLE PRECISION,
  PmtLot DOUBLE PRECISION,
  Txt VARCHAR(80),
  IdTcn INTEGER NOT NULL PRIMARY KEY
);
CREATE INDEX TCN_SFTRG_SFVP_DAN ON TCN (SfTrg, SfVp, Dan, IdTcn);
-- A security's last price on any market.
CREATE INDEX TCN_SFVP_DAN ON TCN (SfVp, Dan);
-- The price lists of a day.
CREATE INDEX TCN_DAN ON TCN (Dan);

-- Exchange rates: SfVln is the kind ('0' middle, 's' buying, 'S' selling), Stv the number of
-- currency units the rate is quoted for.
CREATE TABLE VLN (
  SfVlt VARCHAR(1) NOT NULL,
  SfVln VARCHAR(1) NOT NULL,
  Dan DATE NOT NULL,
  Tcj DOUBLE PRECISION,
  Stv DOUBLE PRECISION
);
CREATE INDEX VLN_SFVLT_DAN ON VLN (SfVlt, SfVln, Dan);
-- All rates of one day.
CREATE INDEX VLN_DAN ON VLN (Dan, SfVln);

-- Holdings history: the stored valuation of a contract's holdings per security and day.
CREATE TABLE VPSHST (
  IdPog INTEGER NOT NULL,
  SfVp SMALLINT NOT NULL,
  Dan DATE NOT NULL,
  SfDjv VARCHAR(1),
  SFSVP VARCHAR(1),
  Lot DOUBLE PRECISION,
  GlvTcj DOUBLE PRECISION,
  Glv DOUBLE PRECISION,
  Obr DOUBLE PRECISION,
  Lot1 DOUBLE PRECISION,
  Lot2 DOUBLE PRECISION,
  Zst DOUBLE PRECISION
);
-- Both holdings statements fix the contract and the day.
CREATE INDEX VPSHST_IDPOG_DAN ON VPSHST (IdPog, Dan, SfVp);

-- Closed valuation days per contract kind.
CREATE TABLE ZDNHST (
  SfDjv VARCHAR(1) NOT NULL,
  Dan DATE NOT NULL,
  VRDOK VARCHAR(1),
  PRIMARY KEY (SfDjv, Dan)
);

-- Coupons.
CREATE TABLE KPN (
  SfKpn INTEGER NOT NULL PRIMARY KEY,
  SfVp SMALLINT,
  StKpn SMALLINT,
  PrvDan DATE,
  ZdnDan DATE,
  PrvDanTrg DATE,
  ZdnDanTrg DATE,
  ZdnKpn VARCHAR(1),
  Glv DOUBLE PRECISION,
  GlvObr DOUBLE PRECISION,
  SfObr VARCHAR(1),
  ObrObr DOUBLE PRECISION,
  ObrPrc DOUBLE PRECISION,
  SfObd SMALLINT,
  SfObm VARCHAR(1),
  SfObmTrg VARCHAR(1),
  SfInx VARCHAR(1),
  InxObr DOUBLE PRECISION,
  SfInxObr VARCHAR(1),
  SfInxInx VARCHAR(1),
  ObrPrpPrc DOUBLE PRECISION,
  InxPrpPrc DOUBLE PRECISION,
  SfFrqObrPrp VARCHAR(1),
  SfFrqInxPrp VARCHAR(1),
  SFZKR VARCHAR(1),
  USEDTVO VARCHAR(1),
  INXVRD DOUBLE PRECISION
);
CREATE INDEX KPN_SFVP ON KPN (SfVp, StKpn);

-- Index values (percentages) by index code and day.
CREATE TABLE INX (
  SfInx VARCHAR(1) NOT NULL,
  Dan DATE NOT NULL,
  Inx DOUBLE PRECISION
);
CREATE INDEX INX_SFINX_DAN ON INX (SfInx, Dan);

-- Theoretical values of a security per lot.
CREATE TABLE TRN (
  SfVp SMALLINT NOT NULL,
  Dan DATE NOT NULL,
  GLVVLT DOUBLE PRECISION,
  OBRVLT DOUBLE PRECISION,
  REVVLT DOUBLE PRECISION
);
CREATE INDEX TRN_SFVP_DAN ON TRN (SfVp, Dan);

-- Index codes with the period code by which an index compounds.
CREATE TABLE SfInx (
  SfInx VARCHAR(1) NOT NULL PRIMARY KEY,
  Obd SMALLINT
);

-- Accounting periods: the one in force at a day has the highest IDOBD begun by then.
CREATE TABLE OBD (
  IDOBD INTEGER NOT NULL PRIMARY KEY,
  DAN DATE
);
CREATE INDEX OBD_DAN ON OBD (DAN);

-- Depository events: movements of securities (Vp, Rez) and money (Got, Obv, Ter).
CREATE TABLE DOG (
  IdDog INTEGER NOT NULL PRIMARY KEY,
  IdPog INTEGER,
  IdObd INTEGER,
  Dan DATE,
  SfDog INTEGER,
  SfPdg VARCHAR(1),
  IdPsl INTEGER,
  IdNrc INTEGER,
  SfVp SMALLINT,
  SfDjv VARCHAR(1),
  SfGlvEnt VARCHAR(1),
  SFFIS VARCHAR(1),
  Lot DOUBLE PRECISION,
  GlvTcj DOUBLE PRECISION,
  GlvVlt DOUBLE PRECISION,
  ObrVlt DOUBLE PRECISION,
  RevVlt DOUBLE PRECISION,
  SfVlt VARCHAR(1),
  TcjVlt DOUBLE PRECISION,
  Vp DOUBLE PRECISION,
  Rez DOUBLE PRECISION,
  SfVpGot SMALLINT,
  Got DOUBLE PRECISION,
  Obv DOUBLE PRECISION,
  Ter DOUBLE PRECISION,
  SfZrr VARCHAR(1),
  SfKpn SMALLINT,
  IdVpPrd INTEGER,
  IdDogGot INTEGER
);
-- Balances of a contract in a period; a contract's events in a date range; the events
-- that settle a coupon event.
CREATE INDEX DOG_IDPOG_OBD ON DOG (IdPog, IdObd, SfVp);
CREATE INDEX DOG_IDPOG_DAN ON DOG (IdPog, Dan);
CREATE INDEX DOG_IDDOGGOT ON DOG (IdDogGot);

-- Securities that stand for the euro's predecessors; they get no row in the valuation.
CREATE TABLE EUROSFVP (
  SfVp SMALLINT NOT NULL PRIMARY KEY
);
