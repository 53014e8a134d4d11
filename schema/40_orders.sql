-- Online order packages: packages, their orders, authorised persons and money accounts;
-- the contracts' authorised persons; the order clauses and the back office's own orders.
-- Text columns whose width the packets leave open are 20 wide.

-- Order packages; IdNetPaket from the generator "NETPAKET.IDNETPAKET".
CREATE TABLE NETPAKET (
  IdNetPaket INTEGER NOT NULL PRIMARY KEY,
  Usr VARCHAR(20),
  Vneseno TIMESTAMP,
  SfOrg SMALLINT,
  SfOsb INTEGER,
  IdPog INTEGER,
  SfRcn INTEGER,
  Opis VARCHAR(250),
  SumNrc SMALLINT,
  Status VARCHAR(1),
  Krt VARCHAR(15),
  SfDjv VARCHAR(1),
  PogTT VARCHAR(1),
  PogDMC VARCHAR(1),
  SumRefNrc INTEGER,
  POOBLASCENEC VARCHAR(1),
  IdNetRcn INTEGER,
  UsrPrj VARCHAR(20),
  Spr DATE,
  IdNetPaketGen INTEGER,
  SfPro VARCHAR(20),
  SfPri VARCHAR(20),
  SfSgs VARCHAR(20),
  TxtNsl VARCHAR(254),
  SfOsbPoo INTEGER,
  SfBnt INTEGER,
  SfBntTT INTEGER
);
-- The listings: a branch's packages by entry time, headquarters' by the day sent, both
-- filtered by status; a client's packages; a contract's packages (open sell lots, the
-- portal's order list).
CREATE INDEX NETPAKET_SFORG_VNESENO ON NETPAKET (SfOrg, Vneseno);
CREATE INDEX NETPAKET_VNESENO ON NETPAKET (Vneseno);
CREATE INDEX NETPAKET_STATUS ON NETPAKET (Status, Spr);
CREATE INDEX NETPAKET_SFOSB ON NETPAKET (SfOsb);
CREATE INDEX NETPAKET_IDPOG ON NETPAKET (IdPog);

-- Orders of the packages; IdNetNrc from the generator "NETNRC.IDNETNRC".
CREATE TABLE NETNRC (
  IdNetNrc INTEGER NOT NULL PRIMARY KEY,
  IdNetPaket INTEGER,
  Vneseno TIMESTAMP,
  Transakcija VARCHAR(1),
  Status VARCHAR(1),
  IdNrc INTEGER,
  StNrc INTEGER,
  Opomba VARCHAR(250),
  SfVP SMALLINT,
  Lot DOUBLE PRECISION,
  LotMin DOUBLE PRECISION,
  GlvTcj DOUBLE PRECISION,
  Dan DATE,
  Rok DATE,
  SfNrcTcj VARCHAR(1),
  SfNrcTrm VARCHAR(1),
  SfNrcPgj VARCHAR(1),
  Ptz VARCHAR(1),
  SfRcn INTEGER,
  Avans DOUBLE PRECISION,
  Stranka VARCHAR(120),
  Naslov VARCHAR(90),
  Dvs VARCHAR(10),
  Mts VARCHAR(15),
  KrtKDD VARCHAR(10),
  Clan VARCHAR(3),
  Stranka2 VARCHAR(120),
  Naslov2 VARCHAR(90),
  Mts2 VARCHAR(15),
  OpombaC VARCHAR(250),
  IdPog2 INTEGER,
  IdClan INTEGER,
  SfOsb2 INTEGER,
  Lastni VARCHAR(1),
  TxtNsl VARCHAR(254),
  IdNetRcn INTEGER,
  StNrcInt VARCHAR(20),
  SfBnt SMALLINT,
  Obr DOUBLE PRECISION,
  Glv DOUBLE PRECISION,
  DanDos TIMESTAMP,
  Stranka3 VARCHAR(120),
  Naslov3 VARCHAR(90),
  Mts3 VARCHAR(15),
  SfOsbDns VARCHAR(1),
  PDos VARCHAR(1),
  VrdNrc DOUBLE PRECISION,
  PvzPrj DOUBLE PRECISION,
  PvzPrjVrd DOUBLE PRECISION,
  InvVrdNrc DOUBLE PRECISION,
  SfVlt VARCHAR(20),
  TIPINX VARCHAR(25),
  SfVP2 INTEGER,
  SFVLTAVANS VARCHAR(1),
  IdPogPsr INTEGER,
  IdNetNrcGen INTEGER,
  SfPri VARCHAR(1),
  SfPro VARCHAR(1),
  BestExec VARCHAR(1),
  BEKLAVZULAID INTEGER,
  PROKLAVZULAID INTEGER,
  SfSnr VARCHAR(1)
);
-- A package's orders, of a kind (the module's index) or all of them.
CREATE INDEX NETNRC_IDNETPAKET ON NETNRC (IdNetPaket, Transakcija);
-- The revisions of an order (a change or a cancellation entry points back to it).
CREATE INDEX NETNRC_IDNETNRCGEN ON NETNRC (IdNetNrcGen);

-- Authorised persons entered with a package; IdNetPoo from the generator
-- "NETPOO.IDNETPOO". IdPog and IdPoo are set when the person is transferred.
CREATE TABLE NETPOO (
  IdNetPoo INTEGER NOT NULL PRIMARY KEY,
  IdNetPaket INTEGER,
  IdPog INTEGER,
  IdPoo INTEGER,
  SfOsb INTEGER,
  Nzv VARCHAR(80),
  SfSpo VARCHAR(1),
  DANPGK DATE
);
CREATE INDEX NETPOO_IDNETPAKET ON NETPOO (IdNetPaket, SfOsb);

-- Authorised persons of contracts; IdPoo from the ID counter "IDPOO".
CREATE TABLE POO (
  IdPoo INTEGER NOT NULL PRIMARY KEY,
  IdPog INTEGER,
  SfOsb INTEGER,
  Nzv VARCHAR(80),
  SfSpo VARCHAR(1),
  DANPGK DATE
);
CREATE INDEX POO_IDPOG ON POO (IdPog, SfOsb);
-- The contracts on which a person is authorised.
CREATE INDEX POO_SFOSB ON POO (SfOsb);

-- Money accounts entered with a package; IdNetRcn from the generator "NETRCN.IDNETRCN".
CREATE TABLE NETRCN (
  IdNetRcn INTEGER NOT NULL PRIMARY KEY,
  SfRcv VARCHAR(1),
  Rcn VARCHAR(40),
  SfOsbBnk INTEGER,
  Prenos VARCHAR(1),
  Mdl VARCHAR(2),
  Skl VARCHAR(40),
  IdNetPaket INTEGER,
  SfRcn INTEGER,
  RcnPoo VARCHAR(1),
  IBAN VARCHAR(20)
);
CREATE INDEX NETRCN_RCN ON NETRCN (Rcn, IdNetPaket);
CREATE INDEX NETRCN_IDNETPAKET ON NETRCN (IdNetPaket, IdNetRcn);

-- Texts of the order clauses (best execution: SfTipKlavzule 'B').
CREATE TABLE KLAVZULA (
  KLAVZULAID INTEGER NOT NULL PRIMARY KEY,
  SfTipKlavzule VARCHAR(1),
  TEKST TEXT
);

-- The back office's own orders; IdNrc is what a passed-on online order refers to.
CREATE TABLE NRC (
  IdNrc INTEGER NOT NULL PRIMARY KEY,
  SFNRC VARCHAR(1),
  SFSNR VARCHAR(1),
  IDPOG INTEGER,
  SFVP SMALLINT,
  ROK DATE,
  DAN DATE,
  LOT DOUBLE PRECISION
);
CREATE INDEX NRC_IDPOG ON NRC (IDPOG, SFVP);
