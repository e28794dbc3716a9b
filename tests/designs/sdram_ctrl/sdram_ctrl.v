// SDR SDRAM controller for one 16-bit device (4 banks, 8192 rows, 512 columns), single
// word accesses with an explicit precharge. At 100 MHz: 200 us power-up wait, then
// PRECHARGE ALL, two AUTO REFRESH, LOAD MODE REGISTER (burst length 1, CAS latency 2);
// then an AUTO REFRESH every 7.8 us, between host reads and writes.
// The host holds addr, wr and wdata from req until ack.
// The data bus is an inout on the board; it is split into sdram_dq_i (read from the pad)
// and sdram_dq_o with its output enable sdram_dq_oe.
// Asynchronous active-low reset. Controller: state (binary, 21 states), beside the delay
// counter, the refresh interval counter and its pending flag, the registered command,
// address, bank and data registers.
module sdram_ctrl
  #(parameter INIT_WAIT        = 15'd20000,
    parameter REFRESH_INTERVAL = 10'd780,
    parameter T_RP             = 15'd2,
    parameter T_RFC            = 15'd7,
    parameter T_MRD            = 15'd2,
    parameter T_RCD            = 15'd2,
    parameter CAS_LATENCY      = 15'd2,
    parameter T_WR             = 15'd2)
  (
   input             clk,
   input             rst_n,
   // host side
   input             req,
   input             wr,
   input      [23:0] addr,        // {bank[1:0], row[12:0], column[8:0]}
   input      [15:0] wdata,
   output reg        ack,
   output reg [15:0] rdata,
   output reg        rvalid,
   output            ready,
   // SDRAM side
   output            sdram_cke,
   output            sdram_cs_n,
   output            sdram_ras_n,
   output            sdram_cas_n,
   output            sdram_we_n,
   output reg [1:0]  sdram_ba,
   output reg [12:0] sdram_addr,
   output     [1:0]  sdram_dqm,
   input      [15:0] sdram_dq_i,
   output reg [15:0] sdram_dq_o,
   output reg        sdram_dq_oe
   );

  // {cs_n, ras_n, cas_n, we_n}
  localparam CMD_NOP       = 4'b0111;
  localparam CMD_ACTIVE    = 4'b0011;
  localparam CMD_READ      = 4'b0101;
  localparam CMD_WRITE     = 4'b0100;
  localparam CMD_PRECHARGE = 4'b0010;
  localparam CMD_REFRESH   = 4'b0001;
  localparam CMD_LOAD_MODE = 4'b0000;

  // burst length 1, sequential, CAS latency 2, programmed burst writes
  localparam MODE_REG = 13'b000_0_00_010_0_000;

  localparam S_INIT_WAIT           = 5'd0;
  localparam S_INIT_PRECHARGE      = 5'd1;
  localparam S_INIT_PRECHARGE_WAIT = 5'd2;
  localparam S_INIT_REFRESH1       = 5'd3;
  localparam S_INIT_REFRESH1_WAIT  = 5'd4;
  localparam S_INIT_REFRESH2       = 5'd5;
  localparam S_INIT_REFRESH2_WAIT  = 5'd6;
  localparam S_INIT_LOAD_MODE      = 5'd7;
  localparam S_INIT_LOAD_MODE_WAIT = 5'd8;
  localparam S_IDLE                = 5'd9;
  localparam S_REFRESH             = 5'd10;
  localparam S_REFRESH_WAIT        = 5'd11;
  localparam S_ACTIVATE            = 5'd12;
  localparam S_ACTIVATE_WAIT       = 5'd13;
  localparam S_READ                = 5'd14;
  localparam S_READ_WAIT           = 5'd15;
  localparam S_READ_DATA           = 5'd16;
  localparam S_WRITE               = 5'd17;
  localparam S_WRITE_WAIT          = 5'd18;
  localparam S_PRECHARGE           = 5'd19;
  localparam S_PRECHARGE_WAIT      = 5'd20;

  reg [4:0]  state;
  reg [14:0] delay;
  reg [9:0]  refresh_cnt;
  reg        refresh_pending;
  reg [3:0]  cmd;
  reg        wr_r;

  wire delay_done = (delay == 0);

  always @(posedge clk or negedge rst_n)
    if (!rst_n)
      begin
        state           <= S_INIT_WAIT;
        delay           <= INIT_WAIT;
        refresh_cnt     <= 0;
        refresh_pending <= 1'b0;
        cmd             <= CMD_NOP;
        wr_r            <= 1'b0;
        sdram_ba        <= 0;
        sdram_addr      <= 0;
        sdram_dq_o      <= 0;
        sdram_dq_oe     <= 1'b0;
        rdata           <= 0;
        rvalid          <= 1'b0;
        ack             <= 1'b0;
      end
    else
      begin
        // refresh interval timer
        if (refresh_cnt == REFRESH_INTERVAL-1)
          begin
            refresh_cnt     <= 0;
            refresh_pending <= 1'b1;
          end
        else
          refresh_cnt <= refresh_cnt + 1;

        cmd    <= CMD_NOP;
        ack    <= 1'b0;
        rvalid <= 1'b0;

        case (state)
          S_INIT_WAIT :
            if (delay_done)
              state <= S_INIT_PRECHARGE;
            else
              delay <= delay - 1;

          S_INIT_PRECHARGE :
            begin
              cmd            <= CMD_PRECHARGE;
              sdram_addr[10] <= 1'b1;           // all banks
              delay          <= T_RP - 1;
              state          <= S_INIT_PRECHARGE_WAIT;
            end

          S_INIT_PRECHARGE_WAIT :
            if (delay_done)
              state <= S_INIT_REFRESH1;
            else
              delay <= delay - 1;

          S_INIT_REFRESH1 :
            begin
              cmd   <= CMD_REFRESH;
              delay <= T_RFC - 1;
              state <= S_INIT_REFRESH1_WAIT;
            end

          S_INIT_REFRESH1_WAIT :
            if (delay_done)
              state <= S_INIT_REFRESH2;
            else
              delay <= delay - 1;

          S_INIT_REFRESH2 :
            begin
              cmd   <= CMD_REFRESH;
              delay <= T_RFC - 1;
              state <= S_INIT_REFRESH2_WAIT;
            end

          S_INIT_REFRESH2_WAIT :
            if (delay_done)
              state <= S_INIT_LOAD_MODE;
            else
              delay <= delay - 1;

          S_INIT_LOAD_MODE :
            begin
              cmd        <= CMD_LOAD_MODE;
              sdram_ba   <= 2'b00;
              sdram_addr <= MODE_REG;
              delay      <= T_MRD - 1;
              state      <= S_INIT_LOAD_MODE_WAIT;
            end

          S_INIT_LOAD_MODE_WAIT :
            if (delay_done)
              state <= S_IDLE;
            else
              delay <= delay - 1;

          S_IDLE :
            if (refresh_pending)
              state <= S_REFRESH;
            else if (req)
              begin
                wr_r  <= wr;
                state <= S_ACTIVATE;
              end

          S_REFRESH :
            begin
              cmd             <= CMD_REFRESH;
              refresh_pending <= 1'b0;
              delay           <= T_RFC - 1;
              state           <= S_REFRESH_WAIT;
            end

          S_REFRESH_WAIT :
            if (delay_done)
              state <= S_IDLE;
            else
              delay <= delay - 1;

          S_ACTIVATE :
            begin
              cmd        <= CMD_ACTIVE;
              sdram_ba   <= addr[23:22];
              sdram_addr <= addr[21:9];
              delay      <= T_RCD - 1;
              state      <= S_ACTIVATE_WAIT;
            end

          S_ACTIVATE_WAIT :
            if (delay_done)
              state <= wr_r ? S_WRITE : S_READ;
            else
              delay <= delay - 1;

          S_READ :
            begin
              cmd        <= CMD_READ;
              sdram_addr <= {4'b0000, addr[8:0]};   // A10 = 0: no auto precharge
              delay      <= CAS_LATENCY - 1;
              state      <= S_READ_WAIT;
            end

          S_READ_WAIT :
            if (delay_done)
              state <= S_READ_DATA;
            else
              delay <= delay - 1;

          S_READ_DATA :
            begin
              rdata  <= sdram_dq_i;
              rvalid <= 1'b1;
              ack    <= 1'b1;
              state  <= S_PRECHARGE;
            end

          S_WRITE :
            begin
              cmd         <= CMD_WRITE;
              sdram_addr  <= {4'b0000, addr[8:0]};
              sdram_dq_o  <= wdata;
              sdram_dq_oe <= 1'b1;
              ack         <= 1'b1;
              delay       <= T_WR - 1;
              state       <= S_WRITE_WAIT;
            end

          S_WRITE_WAIT :
            begin
              sdram_dq_oe <= 1'b0;
              if (delay_done)
                state <= S_PRECHARGE;
              else
                delay <= delay - 1;
            end

          S_PRECHARGE :
            begin
              cmd            <= CMD_PRECHARGE;
              sdram_addr[10] <= 1'b0;           // the bank in sdram_ba only
              delay          <= T_RP - 1;
              state          <= S_PRECHARGE_WAIT;
            end

          S_PRECHARGE_WAIT :
            if (delay_done)
              state <= S_IDLE;
            else
              delay <= delay - 1;

          default :
            state <= S_INIT_WAIT;
        endcase
      end

  assign {sdram_cs_n, sdram_ras_n, sdram_cas_n, sdram_we_n} = cmd;
  assign sdram_cke = 1'b1;
  assign sdram_dqm = 2'b00;
  assign ready     = (state == S_IDLE) && !refresh_pending;

endmodule
